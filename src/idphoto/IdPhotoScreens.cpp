/*
 * Ties each ID-photo screen class to the string it is registered under, which here equals the
 * class name.
 */
#include "IdPhotoScreens.h"

#include "CreatePhotoResize.h"
#include "ResizedImageViewController.h"
#include "photoReSize.h"
#include "platform/Storyboard.h"

void registerIdPhotoScreens() {
    registerScreenClass<photoReSize>(QStringLiteral("photoReSize"));
    registerScreenClass<CreatePhotoResize>(QStringLiteral("CreatePhotoResize"));
    registerScreenClass<ResizedImageViewController>(QStringLiteral("ResizedImageViewController"));
}
