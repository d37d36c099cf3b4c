#include "plugin/otheredition.h"

#include "game/edition.h"
#include "hook/scripthook.h"
#include "log/log.h"
#include "plugin/modulepath.h"
#include "reload/notify.h"

void parkOnOtherEdition(bool showProblems, bool& told) {
    if (!isEnhancedEdition(modulePath())) {
        return;
    }
    if (!told) {
        logError("%s", enhancedEditionLogText);
        if (showProblems) {
            showNotification("%s", enhancedEditionMessage);
        }
        told = true;
    }
    for (;;) {
        scriptWait(scriptWaitForever);
    }
}
