#pragma once

// Renders widgets to PNG files for a person to look at (never compared by pixels): each widget
// in the dark and light themes, at a narrow and a wide window width, under
// $VANTREL_TEST_OUTPUT/gallery, by default <build>/test-output/gallery.

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <initializer_list>

#include <functional>
#include <optional>

class QLabel;

namespace testing_support::gallery {

struct Options {
    int narrowWidth = 390;
    int wideWidth = 1180;
    std::optional<int> height;   // otherwise the height the content asks for at that width
    int padding = 24;            // page space around the widget
    bool fullPage = false;       // the widget fills the window (screens), no padding
    // Chainable setters: Options{}.withLabel(...).withIcon(...).
    Options withNarrowWidth(decltype(narrowWidth) value) const { auto copy = *this; copy.narrowWidth = std::move(value); return copy; }
    Options withWideWidth(decltype(wideWidth) value) const { auto copy = *this; copy.wideWidth = std::move(value); return copy; }
    Options withHeight(decltype(height) value) const { auto copy = *this; copy.height = std::move(value); return copy; }
    Options withPadding(decltype(padding) value) const { auto copy = *this; copy.padding = std::move(value); return copy; }
    Options withFullPage(decltype(fullPage) value) const { auto copy = *this; copy.fullPage = std::move(value); return copy; }
};

// The folder the pictures go to; created when missing.
QString outputDir();
// Builds the widget afresh for each theme and width and writes
// <name>-<dark|light>-<narrow|wide>.png; returns the paths written.
QStringList render(const QString &name, const std::function<QWidget *()> &build, Options options = Options());
// Checks a render's pictures: `count` of them (both themes at both widths make 4; 0 takes any
// number but none), each file larger than `minBytes`.
void expectWritten(const QStringList &paths, int count = 4, qint64 minBytes = 1000);
// Renders a widget that is already on screen as it is, to <name>.png.
QString snapshot(const QString &name, QWidget *widget);

// Building blocks of the pictures: an upper-case overline caption, and widgets stacked in a
// column or lined up in a row (with a stretch after them), without margins.
QLabel *caption(const QString &text);
QWidget *column(std::initializer_list<QWidget *> widgets, int spacing = 16);
QWidget *row(std::initializer_list<QWidget *> widgets, int spacing = 12, Qt::Alignment alignment = {});

} // namespace testing_support::gallery
