#include "Workspace/Skills/skills_ui.h"

#include "Components/tint_panel.h"
#include "Theme/app_fonts.h"
#include "Theme/style.h"
#include "UI/accent_ink.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace skills_ui {

QLabel *label(const QString &text, const QString &classes, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    style::addClass(l, classes);
    return l;
}

QFont emojiFont(int pixelSize)
{
    QFont font;
    font.setFamilies({u"Noto Color Emoji"_s, AppFonts::family(FontRole::body)});
    font.setPixelSize(pixelSize);
    return font;
}

QWidget *emojiTile(const QString &emoji, const QColor &color, int size, int emojiSize, QWidget *parent)
{
    auto *tile = new TintPanel(color, 0.12, 0.2, 12, parent);
    tile->setObjectName(u"emojiTile"_s);
    tile->setFixedSize(size, size);
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new QLabel(emoji, tile);
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setFont(emojiFont(emojiSize));
    column->addWidget(glyph);
    return tile;
}

QLabel *badge(const QString &text, const QColor &color, QWidget *parent, qreal fill)
{
    auto *b = new AccentLabel(text, color, {.fill = fill}, parent);
    // A badge keeps its own height beside a title that wraps onto two lines.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

QPushButton *filledButton(const QString &text, const QColor &color, const QString &objectName, QWidget *parent)
{
    // The accent is the workspace's own colour, not a theme role: painted, with its size and
    // type from the class rule.
    auto *button = new AccentButton(text, color, accent_ink::Look::filled, 10, parent);
    button->setObjectName(objectName);
    style::addClass(button, u"skill-filled"_s);
    return button;
}

} // namespace skills_ui
