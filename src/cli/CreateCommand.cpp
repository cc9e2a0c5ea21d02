/*
 * Makes one styled QR code picture from the words after "create". The table built by `command`
 * serves the help text and the argument reading alike, and its `run` member leads to the `run` in
 * here. That function passes a `Request` along: `parse` fills it, the payload is built from it,
 * the template is loaded and applied, and the resulting PNG or GIF bytes go to
 * `CommandLine::deliverResult`. The checking helpers answer an optional message where an empty
 * optional means no objection, so `run` stops at the first one that holds text.
 */
#include "cli/CreateCommand.h"

#include "components/PngWriter.h"
#include "components/StyledQR.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "qrcreate/AnimatedQRComposer.h"
#include "qrcreate/CreateQRStyle.h"
#include "qrcreate/QRPayload.h"
#include "templates/TemplateManager.h"

#include <QBuffer>
#include <QJsonObject>
#include <QSize>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>
#include <map>
#include <optional>

namespace CreateCommand {

namespace {

// One string for both the help table and `usageError`, so the two show the same line.
const QString kUsage =
    QStringLiteral("velunor create TYPE [--text T] [--name N --phone P --address A --email E]"
                   " [--ssid S --password P] --template N --out FILE [--json]");

// Ties the type word to its payload type and to the options it accepts. `parse` filters the option
// table by `fields` and also lists them in its message.
struct TypeForm {
    QRType type;
    QStringList fields; // the options that fill this type's fields
};

// Keyed by the word typed on the command line. Text, url and upi share the one "text" option and
// differ only in `QRType`. A new type also needs its word in the message for an unknown type in
// `parse`, and in the summary and the word list in `command`, because those are written out by
// hand.
const std::map<QString, TypeForm>& typeForms() {
    static const std::map<QString, TypeForm> forms = {
        {QStringLiteral("text"), {QRType::text, {QStringLiteral("text")}}},
        {QStringLiteral("url"), {QRType::url, {QStringLiteral("text")}}},
        {QStringLiteral("upi"), {QRType::upi, {QStringLiteral("text")}}},
        {QStringLiteral("contact"),
         {QRType::contact,
          {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("address"),
           QStringLiteral("email")}}},
        {QStringLiteral("wifi"),
         {QRType::wifi, {QStringLiteral("ssid"), QStringLiteral("password")}}},
    };
    return forms;
}

// What `parse` hands to the later steps. It may be half filled when `parse` answers a message, so
// it counts only after an empty answer.
struct Request {
    QRType type = QRType::text;
    QRFields fields;
    qint64 templateId = 0;
    QString out;
    bool json = false;
};

// A usage error: what is wrong, then the usage line.
int usageError(const QString& message) {
    QTextStream err(stderr);
    err << "velunor create: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

// For errors met after the arguments were read: the usage line would not help there. The text is
// printed as given, so a caller that wants the "velunor create: " prefix puts it in the message.
int failure(const QString& message, int status) {
    QTextStream(stderr) << message << '\n';
    return status;
}

std::optional<qint64> parseTemplateNumber(const QString& text) {
    bool ok = false;
    // Base 10 is fixed, so "010" is 10 and "0x10" is refused. Empty text and numbers beyond 64
    // bits clear `ok`. A negative number such as "-5" passes here, and loading the template
    // decides whether it exists.
    const qint64 value = text.toLongLong(&ok, 10);
    // toLongLong accepts surrounding spaces; a template number is digits with one sign only.
    if (!ok || text.trimmed() != text)
        return std::nullopt;
    return value;
}

// The fields ssid and password become "--ssid, --password".
QString fieldList(const QStringList& fields) {
    QStringList options;
    for (const QString& f : fields)
        options << QStringLiteral("--") + f;
    return options.join(QStringLiteral(", "));
}

// True for an option that belongs to at least one type. The options common to every type,
// template, out and json, give false, which keeps them in the table `parse` builds.
bool isAnyTypesField(const QString& name) {
    for (const auto& [verb, form] : typeForms())
        if (form.fields.contains(name))
            return true;
    return false;
}

// Fills `request` from the arguments, or answers the message of what is wrong.
std::optional<QString> parse(const QStringList& args, Request& request) {
    // Has to come first, since `args.first()` below needs at least one element.
    if (args.isEmpty())
        return QStringLiteral("no content type given");
    // The type must be the first word and match exactly: "Text" is unknown, and so is an option
    // put before the type.
    const auto form = typeForms().find(args.first());
    if (form == typeForms().end())
        return QStringLiteral("unknown content type '%1' (use text, url, upi, contact or wifi)")
            .arg(args.first());
    request.type = form->second.type;

    // Another type's fields are left out of the table, so that they come back as unknown
    // options, in their place among the other mistakes, and are answered as not applying.
    QList<CommandLine::Option> applicable;
    // For wifi this keeps ssid, password, template, out and json, and drops text, name, phone,
    // address and email.
    for (const CommandLine::Option& option : command().options)
        if (form->second.fields.contains(option.name) || !isAnyTypesField(option.name))
            applicable << option;
    // `mid(1)` cuts off the type word, so no other plain word is allowed: "create text stray" is
    // answered with an unexpected argument.
    const CommandLine::ParsedOptions parsed =
        CommandLine::parseOptions(args.mid(1), applicable, {.maxPositional = 0});
    if (const CommandLine::OptionProblem* problem = parsed.problem()) {
        if (problem->kind == CommandLine::OptionProblem::Kind::UnknownOption &&
            isAnyTypesField(problem->name))
            return QStringLiteral("--%1 does not apply to %2 (its fields: %3)")
                .arg(problem->name, args.first(), fieldList(form->second.fields));
        return problem->message();
    }
    request.json = parsed.switches.contains(QStringLiteral("json"));

    if (!parsed.has(QStringLiteral("template")))
        return QStringLiteral("--template N is required");
    const QString templateText = parsed.value(QStringLiteral("template"));
    const auto number = parseTemplateNumber(templateText);
    if (!number)
        return QStringLiteral("--template needs a whole number, not '%1'").arg(templateText);
    request.templateId = *number;
    if (!parsed.has(QStringLiteral("out")))
        return QStringLiteral("--out FILE is required");
    request.out = parsed.value(QStringLiteral("out"));
    // `deliverResult` does not use its JSON argument when the path is "-", so without this check
    // the report asked for would be dropped silently.
    if (request.json && request.out == QLatin1String("-"))
        return QStringLiteral("--json reports a written file; with --out - the picture itself is "
                              "the result");

    // All seven fields are read whatever the type is, because an option of another type has
    // already ended `parse` above.
    auto value = [&](const char* name) { return parsed.value(QString::fromLatin1(name)); };
    request.fields.input = value("text");
    request.fields.name = value("name");
    request.fields.phone = value("phone");
    request.fields.address = value("address");
    request.fields.email = value("email");
    request.fields.ssid = value("ssid");
    request.fields.password = value("password");
    return std::nullopt;
}

std::optional<QByteArray> pngBytes(const QImage& image) {
    return PngWriter::encode(image);
}

// The create screen's phone field takes digits only; a contact made here must be one the
// screen could make.
std::optional<QString> phoneProblem(const Request& request) {
    // An empty phone is no objection here; whether a contact may lack one is left to
    // `buildPayload`, which runs before this.
    if (request.type != QRType::contact || request.fields.phone.isEmpty() ||
        acceptsPhoneReplacement(request.fields.phone))
        return std::nullopt;
    return QStringLiteral("velunor create: --phone takes digits only, as the create screen's "
                          "phone field does; '%1' has other characters")
        .arg(request.fields.phone);
}

// The file's name says what it holds: a PNG for a still template, a GIF for an animated one.
std::optional<QString> extensionProblem(const Request& request, bool animated) {
    // Standard output has no name to judge. Otherwise the case of the ending does not matter, so
    // "CODE.PNG" suits a still template.
    if (request.out == QLatin1String("-"))
        return std::nullopt;
    const QString wanted = animated ? QStringLiteral(".gif") : QStringLiteral(".png");
    if (request.out.endsWith(wanted, Qt::CaseInsensitive))
        return std::nullopt;
    return QStringLiteral("velunor create: template %1 makes %2, so the file name must end in "
                          "%3 (not '%4'); --out - writes it to standard output")
        .arg(request.templateId)
        .arg(animated ? QStringLiteral("an animated GIF") : QStringLiteral("a PNG picture"),
             wanted, request.out);
}

// The still path learns this from the renderer; the animated path checks first, with the same
// component and level, so that a text too long for a QR code gets one answer everywhere.
bool fitsQRCode(const QString& payload) {
    // Only whether the document can be made counts, and it is dropped at once. The detailed reason
    // goes to the log, while `run` shows the general message.
    QString error;
    if (StyledQR::Document::create(payload, StyledQR::ErrorCorrection::H, &error))
        return true;
    Log::line(QStringLiteral("Error generating QR code:"), error);
    return false;
}

// The logical screen of a GIF we just wrote: two little-endian 16-bit numbers after the
// six-byte signature.
QSize gifScreenSize(const QByteArray& gif) {
    // Six signature bytes and two 2-byte numbers make ten. Shorter data gives a default `QSize`,
    // which is -1 by -1.
    if (gif.size() < 10)
        return {};
    // The low byte comes first: 0x2C then 0x01 is 44 + 256 = 300. Without the `uchar` cast, a byte
    // of 0x80 or more could be negative where `char` is signed, and would spoil the high bits.
    auto at = [&](int i) { return int(uchar(gif[i])) | int(uchar(gif[i + 1])) << 8; };
    return QSize(at(6), at(8));
}

// The order of the checks decides which mistake is answered when there are several: arguments,
// payload, phone, target, template, then the file ending. Nothing is written to the target before
// `deliverResult` at the end.
int run(const QStringList& args) {
    using CommandLine::Failed;
    Request request;
    if (auto problem = parse(args, request))
        return usageError(*problem);

    const QRPayloadResult payload = buildPayload(request.type, request.fields);
    if (!payload.ok())
        return failure(payload.message, Failed);
    if (auto problem = phoneProblem(request))
        return failure(*problem, Failed);

    const bool toStandardOutput = request.out == QLatin1String("-");
    if (!toStandardOutput) {
        // Asked before the template is loaded and drawn, so a bad target costs no work. It does
        // not replace the error handling in `deliverResult`, as a write can still fail later.
        if (const QString problem = AtomicFile::problemWith(request.out); !problem.isEmpty())
            return failure(QStringLiteral("velunor create: cannot write %1: %2")
                               .arg(request.out, problem),
                           Failed);
    }

    const std::optional<Template> templ =
        TemplateManager::shared().loadTemplate(request.templateId);
    if (!templ)
        return failure(CreateQRMessage::loadFailed, Failed);
    // This has to wait for the loaded template, since only that tells whether a PNG or a GIF comes
    // out.
    if (auto problem = extensionProblem(request, isAnimated(*templ)))
        return failure(*problem, Failed);

    // The outcome says which member to read: `message` for Failed, `image` for Still, `templ` for
    // Animated.
    const CreateQRStyleResult styled = styleCreatedCode(*payload.payload, *templ);
    // Set by the two outcomes that reach delivery; the others return from inside the switch.
    QByteArray bytes;
    QString kind;
    QString format;
    QSize size;
    switch (styled.outcome) {
    case CreateQRStyleResult::Outcome::Failed:
        return failure(styled.message, Failed);
    case CreateQRStyleResult::Outcome::Ended:
        return failure(QStringLiteral("velunor create: the code could not be drawn"), Failed);
    case CreateQRStyleResult::Outcome::Still: {
        auto png = pngBytes(styled.image);
        if (!png)
            return failure(QStringLiteral("velunor create: the PNG could not be encoded"), Failed);
        bytes = *png;
        format = QStringLiteral("PNG");
        size = styled.image.size();
        kind = QStringLiteral("PNG %1x%2").arg(styled.image.width()).arg(styled.image.height());
        break;
    }
    case CreateQRStyleResult::Outcome::Animated: {
        if (!fitsQRCode(*payload.payload))
            return failure(CreateQRMessage::generateFailed, Failed);
        QString error;
        // Styling yields no finished picture for an animated template, so the GIF is composed
        // here, from the template in the styling result.
        auto gif = AnimatedQRComposer::composeGif(*payload.payload, *styled.templ, &error);
        if (!gif)
            return failure(QStringLiteral("velunor create: ") + error, Failed);
        bytes = *gif;
        format = QStringLiteral("GIF");
        // The composer answers bytes only, so the size for the JSON report is read back from them.
        size = gifScreenSize(bytes);
        kind = QStringLiteral("animated GIF");
        break;
    }
    }

    // Without --json the empty optional makes the report a line such as "wrote hello.png (PNG
    // 300x300)". With it, `bytes` is the length of the encoded file.
    return CommandLine::deliverResult(
        QStringLiteral("create"), request.out, bytes, kind,
        request.json ? std::optional(QJsonObject{{QStringLiteral("file"), request.out},
                                                 {QStringLiteral("format"), format},
                                                 {QStringLiteral("width"), size.width()},
                                                 {QStringLiteral("height"), size.height()},
                                                 {QStringLiteral("template"), request.templateId},
                                                 {QStringLiteral("bytes"), bytes.size()}})
                     : std::nullopt);
}

} // namespace

// The values are matched to the members of `Command` by position, so their order must follow the
// struct; `takesFiles` is left out and stays false. In the "out" entry the empty braces stand for
// `choices`, so that `true` lands on `file`. `parse` reads this table too, so an option added here
// is accepted at once but does nothing until `parse` copies it into the request.
CommandLine::Command command() {
    return {QStringLiteral("create"), kUsage,
            QStringLiteral("style a QR code with template N and write it to FILE: a PNG (.png), "
                           "or a GIF (.gif) for an animated template; - is standard output "
                           "(TYPE: text, url, upi, contact, wifi; --phone takes digits only)"),
            run,
            {
                {QStringLiteral("text"), QStringLiteral("T"),
                 QStringLiteral("the text, web address or UPI ID (text, url, upi)")},
                {QStringLiteral("name"), QStringLiteral("N"), QStringLiteral("the contact's name")},
                {QStringLiteral("phone"), QStringLiteral("P"),
                 QStringLiteral("the contact's phone number, digits only")},
                {QStringLiteral("address"), QStringLiteral("A"),
                 QStringLiteral("the contact's address")},
                {QStringLiteral("email"), QStringLiteral("E"),
                 QStringLiteral("the contact's e-mail address")},
                {QStringLiteral("ssid"), QStringLiteral("S"), QStringLiteral("the Wi-Fi network's name")},
                {QStringLiteral("password"), QStringLiteral("P"),
                 QStringLiteral("the Wi-Fi password")},
                {QStringLiteral("template"), QStringLiteral("N"),
                 QStringLiteral("the template number (velunor templates lists them)")},
                {QStringLiteral("out"), QStringLiteral("FILE"),
                 QStringLiteral("the picture to write (.png, .gif for 2000xx); - is standard output"),
                 {}, true},
                {QStringLiteral("json"), {},
                 QStringLiteral("report the written file as JSON (file, format, width, height, "
                                "template, bytes)")},
            },
            {QStringLiteral("velunor create text --text Hello --template 100001 --out hello.png"),
             QStringLiteral("velunor create wifi --ssid Home --password s3cret --template 200007 "
                            "--out wifi.gif")},
            {QStringLiteral("text"), QStringLiteral("url"), QStringLiteral("upi"),
             QStringLiteral("contact"), QStringLiteral("wifi")}};
}

} // namespace CreateCommand
