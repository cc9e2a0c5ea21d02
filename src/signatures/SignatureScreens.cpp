/*
 * Ties both signature screen classes to the names the storyboard knows them by.
 */
#include "SignatureScreens.h"

#include "MySignatureVC.h"
#include "SignatureVC.h"
#include "platform/Storyboard.h"

void registerSignatureScreens() {
    registerScreenClass<SignatureVC>(QStringLiteral("SignatureVC"));
    registerScreenClass<MySignatureVC>(QStringLiteral("MySignatureVC"));
}
