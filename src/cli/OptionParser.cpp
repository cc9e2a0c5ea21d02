/*
 * Splits a command's arguments into switches, values and positional words, and collects what is
 * wrong as OptionProblem entries instead of printing it. parseOptions looks each name up in the
 * command's own option list; callers then ask problem() for the first entry and message() for its
 * wording. Unknown options and a help request end the parsing early, while other problems are
 * noted and the loop goes on.
 */
#include "CommandLine.h"

namespace CommandLine {

QString OptionProblem::message() const {
    switch (kind) {
    case Kind::UnknownOption: {
        // Only the part before = is shown: --colour=red is reported as --colour.
        QString text = QStringLiteral("unknown option ") + argument.section(QLatin1Char('='), 0, 0);
        if (suggestion)
            text += QStringLiteral("; did you mean --") + *suggestion + QLatin1Char('?');
        return text;
    }
    case Kind::MissingValue:
        return QStringLiteral("--%1 %2").arg(name, missingValueWords);
    case Kind::GivenTwice:
        return QStringLiteral("--%1 is given twice").arg(name);
    case Kind::SwitchWithValue:
        return QStringLiteral("--%1 takes no value").arg(name);
    case Kind::UnexpectedArgument:
        return QStringLiteral("unexpected argument '%1'").arg(argument);
    }
    return {};
}

// Answers an empty text both for an option that was not given and for one given as --out= with
// nothing after it; has() is needed to tell them apart.
QString ParsedOptions::value(const QString& name) const {
    const auto it = values.find(name);
    return it == values.end() ? QString() : it->second;
}

// Points into this object's list, so the ParsedOptions has to outlive the pointer.
const OptionProblem* ParsedOptions::problem() const {
    return problems.isEmpty() ? nullptr : &problems.first();
}

namespace {
const Option* findOption(const QList<Option>& options, const QString& name) {
    for (const Option& option : options)
        if (option.name == name)
            return &option;
    return nullptr;
}

OptionProblem unknownOption(const QString& argument, const QString& name,
                            const QList<Option>& options) {
    QStringList names;
    for (const Option& known : options)
        names << known.name;
    return {OptionProblem::Kind::UnknownOption, name, argument, nearest(name, names)};
}
} // namespace

ParsedOptions parseOptions(const QStringList& args, const QList<Option>& options,
                           const OptionRules& rules) {
    using Kind = OptionProblem::Kind;
    ParsedOptions parsed;
    bool optionsEnded = false;
    auto addPositional = [&](const QString& word) {
        parsed.positional << word;
        // A negative limit means any number of words. Words over the limit are still stored as
        // well as reported.
        if (rules.maxPositional >= 0 && parsed.positional.size() > rules.maxPositional)
            parsed.problems.append({Kind::UnexpectedArgument, {}, word, std::nullopt});
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (optionsEnded) {
            addPositional(arg);
            continue;
        }
        // After a bare -- the remaining words are positional, even those that begin with dashes.
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            parsed.help = true;
            break;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            // A lone - is one character long and stays positional.
            if (rules.dashWordsAreOptions && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
                parsed.problems.append(unknownOption(arg, arg.mid(1), options));
                break;
            }
            addPositional(arg);
            continue;
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // In --crop=1,2,3 the = is at 6, so 6 - 2 = 4 characters from position 2 give crop.
        // Without = the length -1 takes the rest.
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        const Option* option = findOption(options, name);
        if (!option) {
            parsed.problems.append(unknownOption(arg, name, options));
            // It is unknown whether the next word would be this option's value, so reading on
            // could only produce misleading problems.
            break;
        }
        if (option->value.isEmpty()) {
            if (equals >= 0)
                parsed.problems.append({Kind::SwitchWithValue, name, arg, std::nullopt});
            else
                parsed.switches.insert(name);
            continue;
        }
        QString value;
        // An = with nothing behind it counts as an empty value, not as a missing one.
        if (equals >= 0) {
            value = arg.mid(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it looks like, which lets --out - work; the
            // increment keeps the loop from reading it again.
            value = args[++i];
        } else {
            parsed.problems.append(
                {Kind::MissingValue, name, arg, std::nullopt, rules.missingValueWords});
            continue;
        }
        // The first value is kept. Repeating a switch is no problem, as it goes into a set.
        if (parsed.has(name))
            parsed.problems.append({Kind::GivenTwice, name, arg, std::nullopt});
        else
            parsed.values[name] = value;
    }
    return parsed;
}

} // namespace CommandLine
