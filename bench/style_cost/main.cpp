// Builds a page of 1,500 labels and 1,500 buttons carrying the classes screens give them, shows
// it and lets the event loop polish and lay it out; reports the time of that, under the whole
// application sheet and under none (the floor, measured in the same interleaved rounds), and
// the sheet's rule and selector counts.
//   style_cost_bench [--rounds N]
#include "Theme/app_colors.h"
#include "Theme/app_theme.h"
#include "Theme/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEach = 1500;

struct SheetCounts {
    int rules = 0;
    int selectors = 0;
};

// Rules and comma-separated selectors of a sheet: its text outside braces, comments removed.
SheetCounts countSelectors(const QString &sheet)
{
    SheetCounts counts;
    int depth = 0;
    int parens = 0;
    int commas = 0;
    bool inComment = false;
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        const QChar ch = sheet.at(i);
        if (inComment) {
            if (ch == u'*' && i + 1 < sheet.size() && sheet.at(i + 1) == u'/') {
                inComment = false;
                ++i;
            }
            continue;
        }
        if (ch == u'/' && i + 1 < sheet.size() && sheet.at(i + 1) == u'*') {
            inComment = true;
            ++i;
        } else if (ch == u'{') {
            if (depth++ == 0) {
                ++counts.rules;
                counts.selectors += commas + 1;
                commas = 0;
            }
        } else if (ch == u'}') {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            if (ch == u'(')
                ++parens;
            else if (ch == u')')
                parens = std::max(0, parens - 1);
            else if (ch == u',' && parens == 0)
                ++commas;
        }
    }
    return counts;
}

// Milliseconds from the first widget made to the page shown, polished and laid out.
double buildAndShow()
{
    static const char *const labelClasses[] = {"body-md", "caption", "title-md", "label-sm text-muted", "body-sm"};
    static const char *const buttonClasses[] = {"primary", "text", "ghost", "chip", "danger"};
    QElapsedTimer timer;
    timer.start();
    {
        QWidget page;
        page.resize(1440, 900);
        auto *grid = new QGridLayout(&page);
        for (int i = 0; i < kEach; ++i) {
            auto *label = new QLabel(u"Label %1"_s.arg(i));
            style::addClass(label, QString::fromLatin1(labelClasses[i % 5]));
            grid->addWidget(label, i / 20, (i % 20) * 2);
            auto *button = new QPushButton(u"Button %1"_s.arg(i));
            style::addClass(button, QString::fromLatin1(buttonClasses[i % 5]));
            grid->addWidget(button, i / 20, (i % 20) * 2 + 1);
        }
        page.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rounds = 7;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(u"--rounds"_s); at >= 0 && at + 1 < args.size())
        rounds = std::max(1, args.at(at + 1).toInt());

    const AppThemeData theme = AppTheme::build(AppColors::darkBase());
    const SheetCounts counts = countSelectors(theme.styleSheet);
    std::printf("application sheet: %d rules, %d selectors, %lld characters\n", counts.rules, counts.selectors,
                qlonglong(theme.styleSheet.size()));

    // Warm: fonts, the sheet's parse, the images it names.
    AppTheme::instance().apply(theme);
    buildAndShow();
    std::vector<double> styled;
    std::vector<double> floor;
    for (int round = 0; round < rounds; ++round) {
        qApp->setStyleSheet({});
        floor.push_back(buildAndShow());
        AppTheme::instance().apply(theme);
        styled.push_back(buildAndShow());
    }
    const double styledMedian = median(styled);
    const double floorMedian = median(floor);
    std::printf("%d labels and %d buttons, %d rounds: under the sheet median %.1f ms (best %.1f), "
                "under none median %.1f ms (best %.1f), ratio %.2f\n",
                kEach, kEach, rounds, styledMedian, *std::min_element(styled.begin(), styled.end()), floorMedian,
                *std::min_element(floor.begin(), floor.end()), styledMedian / floorMedian);
    return 0;
}
