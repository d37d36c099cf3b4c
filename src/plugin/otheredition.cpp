#include "plugin/otheredition.h"

#include "game/edition.h"
#include "hook/scripthook.h"
#include "log/log.h"
#include "plugin/modulepath.h"
#include "reload/notify.h"

void parkOnOtherEdition(bool showProblems) {
    if (!isEnhancedEdition(modulePath())) {
        return;
    }
    logError("%s", enhancedEditionLogText);
    if (showProblems) {
        showNotification("%s", enhancedEditionMessage);
    }
    for (;;) {
        scriptWait(scriptWaitForever);
    }
}
