// The library of the ProgID "WaitObj.Wait": the wait window of the common
// services as an outside object, for programs without the shared one.
#include "common/windows/WaitWindow.h"
#include "platform/com/ComServer.h"

KORA_COM_SERVER("WaitObj.Wait", kora::waitobj::Wait)
