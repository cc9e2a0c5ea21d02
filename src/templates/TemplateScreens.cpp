/*
 * Ties two screen classes to the names by which the storyboard looks them up.
 */
#include "TemplateScreens.h"

#include "CustomQRGenerateVC.h"
#include "ShowQRCode.h"
#include "platform/Storyboard.h"

void registerTemplateScreens() {
    registerScreenClass<ShowQRCode>(QStringLiteral("ShowQRCode"));
    registerScreenClass<CustomQRGenerateVC>(QStringLiteral("CustomQRGenerateVC"));
}
