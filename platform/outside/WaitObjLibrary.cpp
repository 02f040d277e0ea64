// The library of the ProgID "WaitObj.Wait".
#include "platform/com/ComServer.h"
#include "platform/outside/WaitWindow.h"

KORA_COM_SERVER("WaitObj.Wait", outside::Wait)
