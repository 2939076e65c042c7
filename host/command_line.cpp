#include "command_line.h"

#include "build_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstring>

using namespace Qt::StringLiterals;

namespace command_line {

namespace {

void describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(u"Vantrel AI studio."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(u"links"_s, u"Tool or public preview links to open."_s, u"[links...]"_s);
}

} // namespace

bool asksToPrintOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        for (const char *option : {"--help", "-h", "-?", "--help-all", "--version", "-v"}) {
            if (std::strcmp(argument, option) == 0)
                return true;
        }
    }
    return false;
}

int printAndExit()
{
    // --version prints "vantrelai_studio (Vantrel AI) 1.0.36+37", the form that manual-page
    // generators read a program's name and version from.
    QCoreApplication::setApplicationName(u"vantrelai_studio"_s);
    QCoreApplication::setApplicationVersion(u"(Vantrel AI) "_s + QString::fromLatin1(build_settings::appVersion));
    QCommandLineParser parser;
    describe(parser);
    // Prints and exits on --help and --version; an unknown option prints the reason.
    parser.process(QCoreApplication::arguments());
    return 0;
}

QStringList positionalArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    describe(parser);
    // Options the studio does not know (Qt's own, such as -platform, are taken before) are
    // left alone: a link opened from the desktop must still reach the app.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    parser.parse(arguments);
    return parser.positionalArguments();
}

} // namespace command_line
