/*
 * Turns a payload and a template into something to show. The overload that takes an id loads the
 * template and passes it to the other, which either hands an animated template back undrawn or
 * renders a still picture.
 */
#include "qrcreate/CreateQRStyle.h"

#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"

CreateQRStyleResult styleCreatedCode(const QString& payload, qint64 templateId) {
    auto templ = TemplateManager::shared().loadTemplate(templateId);
    if (!templ) {
        CreateQRStyleResult result;
        result.outcome = CreateQRStyleResult::Outcome::Failed;
        result.message = CreateQRMessage::loadFailed;
        return result;
    }
    return styleCreatedCode(payload, *templ);
}

CreateQRStyleResult styleCreatedCode(const QString& payload, const Template& templ) {
    CreateQRStyleResult result;
    if (isAnimated(templ)) {
        result.outcome = CreateQRStyleResult::Outcome::Animated;
        result.templ = templ;
        return result;
    }
    // The renderer has already logged the component's description when it refused.
    const StyledRenderer::Outcome rendered = renderForCreate(templ, payload);
    // A refused document gets a message. After any other failure the result keeps its initial
    // outcome, Ended, with an empty message.
    if (rendered.result) {
        result.outcome = CreateQRStyleResult::Outcome::Still;
        result.image = rendered.result->image;
    } else if (rendered.failure == StyledRenderer::Failure::DocumentRefused) {
        result.outcome = CreateQRStyleResult::Outcome::Failed;
        result.message = CreateQRMessage::generateFailed;
    }
    return result;
}
