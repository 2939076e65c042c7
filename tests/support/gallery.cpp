/*
 * Draws each widget four times, once for each pairing of two themes and two widths, and saves the
 * grabs as PNG files. render() applies a theme, has the caller's function build a new widget on a
 * temporary page, measures and shows that page, grabs it, and deletes it before the next round.
 * The application-wide theme and the reduced-motion setting are changed for the run and put back
 * after the last picture. The paths it returns are meant for expectWritten(), which judges the
 * files by number and size alone.
 */
#include "support/gallery.h"

#include "Services/State/studio_ergonomics_service.h"
#include "Theme/app_theme.h"
#include "Theme/literal_text_style.h"
#include "Theme/style.h"
#include "Theme/theme_controller.h"
#include "test_paths.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace testing_support::gallery {

QString outputDir()
{
    // An unset variable and an empty one are treated alike: both fall back to the folder compiled
    // in.
    QString base = qEnvironmentVariable("VANTREL_TEST_OUTPUT");
    if (base.isEmpty())
        base = QStringLiteral(VANTREL_TEST_OUTPUT_DIR);
    const QString dir = QDir(base).filePath(u"gallery"_s);
    QDir().mkpath(dir);
    return dir;
}

QString snapshot(const QString &name, QWidget *widget)
{
    // Pending layout and style events are handled first, so that the grab shows the widget as it
    // now stands.
    QApplication::processEvents();
    const QString path = QDir(outputDir()).filePath(name + u".png"_s);
    widget->grab().save(path, "PNG");
    return path;
}

void expectWritten(const QStringList &paths, int count, qint64 minBytes)
{
    // A failed ASSERT leaves only this helper, not the test that called it. A zero or negative
    // count asks just for a non-empty list.
    if (count > 0)
        ASSERT_EQ(paths.size(), count);
    else
        ASSERT_FALSE(paths.isEmpty());
    // QFileInfo gives size 0 for a file that does not exist, so a picture that could not be saved
    // fails here too. EXPECT lets the loop go on and report every bad path.
    for (const QString &path : paths)
        EXPECT_GT(QFileInfo(path).size(), minBytes) << path.toStdString();
}

QStringList render(const QString &name, const std::function<QWidget *()> &build, Options options)
{
    QStringList written;
    auto &ergonomics = StudioErgonomicsService::instance();
    const bool reduced = ergonomics.reducedMotion();
    // Entrance animations end at once, so that every picture shows the settled look.
    try {
        ergonomics.setReducedMotion(true);
    } catch (...) {
    }
    // Empty when no theme was active; the end of the function then clears the theme instead of
    // applying one.
    const std::optional<AppColors> before = AppTheme::instance().activeColors();
    AppTheme::applyBaseFont();
    // Under the studio's own style, as the running studio draws: an "&" shows as typed.
    static const bool literalText = [] {
        // The static initialiser runs once per process, on the first render. QApplication takes
        // ownership of the style, and it stays set after the render.
        QApplication::setStyle(new LiteralTextStyle);
        return true;
    }();
    Q_UNUSED(literalText);

    struct Theme { QString name; AppColors colors; };
    const Theme themes[] = {
        {u"dark"_s, ThemeController::instance().activeDarkColors()},
        {u"light"_s, ThemeController::instance().activeLightColors()},
    };
    for (const Theme &theme : themes) {
        // Applied before build() runs, so that a widget reading colours while it is constructed
        // gets those of this theme.
        AppTheme::instance().apply(AppTheme::build(theme.colors));
        for (const auto &[sizeName, width] : {std::pair{u"narrow"_s, options.narrowWidth}, std::pair{u"wide"_s, options.wideWidth}}) {
            auto *page = new QWidget;
            page->setAttribute(Qt::WA_StyledBackground);
            style::addClass(page, u"page"_s);
            auto *layout = new QVBoxLayout(page);
            const int pad = options.fullPage ? 0 : options.padding;
            layout->setContentsMargins(pad, pad, pad, pad);
            // build() must return a new widget each time: the layout hands it to the page, and it
            // is deleted along with the page.
            QWidget *content = build();
            layout->addWidget(content);
            if (!options.fullPage)
                layout->addStretch();
            // Without a fixed height, the page first takes its real width, because wrapped text
            // needs more height when narrow. The result is never less than the content's minimum
            // plus the padding: a minimum of 200 with padding 24 gives at least 248.
            int height = options.height.value_or(0);
            if (!options.height) {
                page->resize(width, 100);
                layout->activate();
                height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : page->sizeHint().height();
                height = qMax(height, content->minimumSizeHint().height() + 2 * pad);
            }
            page->resize(width, qMax(height, 40));
            page->show();
            (void)QTest::qWaitForWindowExposed(page);
            // Handling one event can post others, such as another layout pass, so several rounds
            // run before the grab.
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            // For the name "button" the first file is button-dark-narrow.png and the last
            // button-light-wide.png.
            const QString path = QDir(outputDir()).filePath(u"%1-%2-%3.png"_s.arg(name, theme.name, sizeName));
            page->grab().save(path, "PNG");
            written << path;
            page->hide();
            delete page;
        }
    }
    if (before)
        AppTheme::instance().apply(AppTheme::build(*before));
    else
        AppTheme::instance().clearForTesting();
    try {
        ergonomics.setReducedMotion(reduced);
    } catch (...) {
    }
    return written;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text.toUpper());
    style::addClass(label, QStringLiteral("overline"));
    return label;
}

// The layout makes the widgets children of the returned one, which has no parent itself: whoever
// takes it owns them all.
QWidget *column(std::initializer_list<QWidget *> widgets, int spacing)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : widgets)
        layout->addWidget(child);
    return w;
}

QWidget *row(std::initializer_list<QWidget *> widgets, int spacing, Qt::Alignment alignment)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *child : widgets)
        layout->addWidget(child, 0, alignment);
    // The stretch takes the spare width, so the widgets stay together at the start of the row.
    layout->addStretch();
    return w;
}

} // namespace testing_support::gallery
