#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

// Vector glyphs of platforms and integrations. Each draws on a canvas of the given size, in
// fractions of its width and height, so logos stay sharp at any size and pixel ratio.
class LogoPainter {
public:
    virtual ~LogoPainter() = default;
    virtual void paint(QPainter &canvas, const QSizeF &size) const = 0;
    // Nothing in a painter changes after it is made.
    virtual bool shouldRepaint(const LogoPainter &) const { return false; }
};

class _LinkedInPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _InstagramPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

// The play triangle of the YouTube logo.
class _TrianglePainter final : public LogoPainter {
public:
    explicit _TrianglePainter(QColor color) : _color(std::move(color)) {}
    void paint(QPainter &canvas, const QSizeF &size) const override;
    bool shouldRepaint(const LogoPainter &old) const override;
    QColor color() const { return _color; }

private:
    QColor _color;
};

class _XPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _TikTokPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _FacebookPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _RedditPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _GoogleDrivePainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _DaVinciPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};

class _FinalCutPainter final : public LogoPainter {
public:
    void paint(QPainter &canvas, const QSizeF &size) const override;
};
