/*
 * Lists the template categories, as headed rows of numbers or as one JSON array. The options are
 * parsed first, then the categories are loaded, and a problem in either ends the run with a
 * message on standard error before anything is printed. run() takes its option list from
 * command(), which in turn hands out run(), so the options described to the user and those
 * accepted come from one place.
 */
#include "cli/TemplatesCommand.h"
#include "cli/CommandLine.h"

#include "platform/ResourceBundle.h"
#include "qrcreate/TemplateCategories.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace TemplatesCommand {

namespace {

const QString kUsage = QStringLiteral("velunor templates [--json]");
constexpr int kNumbersPerLine = 10;

int run(const QStringList& args) {
    QTextStream& out = CommandLine::out();
    QTextStream err(stderr);
    // With maxPositional at 0 a stray word is reported as a problem instead of being ignored.
    const CommandLine::ParsedOptions parsed =
        CommandLine::parseOptions(args, command().options, {.maxPositional = 0});
    if (const CommandLine::OptionProblem* problem = parsed.problem()) {
        err << "velunor templates: " << problem->message() << "\nusage: " << kUsage << '\n';
        return CommandLine::Failed;
    }
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    QString error;
    const auto categories = loadTemplateCategories(&error);
    if (!categories) {
        err << "velunor templates: " << error << " (bundle: " << ResourceBundle::main().root()
            << ")\n";
        return CommandLine::Failed;
    }
    // An empty list is told apart from a failed load by its exit code. The test comes before the
    // choice of format, so --json prints no empty array in this case.
    if (categories->empty()) {
        err << "velunor templates: the category file lists no categories\n";
        return CommandLine::NothingFound;
    }
    if (json) {
        QJsonArray list;
        for (const TemplateCategory& category : *categories) {
            QJsonArray numbers;
            for (qint64 number : category.templates)
                numbers.append(number);
            list.append(QJsonObject{{QStringLiteral("id"), category.id},
                                    {QStringLiteral("name"), category.name},
                                    {QStringLiteral("templates"), numbers}});
        }
        CommandLine::outJson(list);
        return CommandLine::Done;
    }
    for (const TemplateCategory& category : *categories) {
        out << category.name << " (category " << category.id << ", " << category.templates.size()
            << " templates)\n";
        for (size_t i = 0; i < category.templates.size(); ++i) {
            // The first number of a row gets the wider indent. Twelve templates make a row of ten,
            // ended at i = 9, and a row of two, ended at i = 11. With exactly ten, both conditions
            // hold at i = 9 and still give one line break; with none, only the heading is printed.
            out << (i % kNumbersPerLine == 0 ? "  " : " ") << category.templates[i];
            if (i % kNumbersPerLine == kNumbersPerLine - 1 || i + 1 == category.templates.size())
                out << '\n';
        }
    }
    return CommandLine::Done;
}

} // namespace

CommandLine::Command command() {
    return {QStringLiteral("templates"), kUsage,
            QStringLiteral("list the template categories with their template numbers"),
            run,
            {{QStringLiteral("json"), {},
              QStringLiteral("one JSON array of categories (id, name, templates)")}},
            {QStringLiteral("velunor templates"), QStringLiteral("velunor templates --json")}};
}

} // namespace TemplatesCommand
