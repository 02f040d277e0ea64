// The library of the ProgID "RevaZor.Work".
#include "platform/com/ComServer.h"
#include "platform/outside/WorkWindow.h"

KORA_COM_SERVER("RevaZor.Work", outside::Work)
