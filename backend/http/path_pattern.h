#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace backend {

// A route path such as "/workspaces/{workspace}/members/{user}" or "/files/{path...}".
// "{name}" takes one decoded segment, a final "{name...}" the rest of the path (one or more
// segments joined by "/").
class PathPattern {
public:
    explicit PathPattern(const QString &pattern);

    const QString &text() const { return _text; }
    std::optional<QHash<QString, QString>> match(const QStringList &segments) const;
    bool matches(const QStringList &segments) const;  // match() without collecting parameters
    // The literal first segment routes are indexed by; empty when the pattern starts with a
    // parameter or has no segment.
    QString firstLiteral() const;
    // Ranks overlapping patterns: literals beat parameters, parameters beat a rest parameter.
    const QList<int> &specificity() const { return _specificity; }
    // The pattern with parameter names left out: two patterns of one shape collide.
    QString shape() const;
    // The path as a log shows it: the parameters' values percent-encoded, except those
    // named in `hidden`, which keep their "{name}".
    QString logged(const QHash<QString, QString> &params, const QStringList &hidden) const;

private:
    enum class Kind { Literal, Param, Rest };
    struct Segment {
        Kind kind;
        QString text;
    };
    QString _text;
    QList<Segment> _segments;
    QList<int> _specificity;
};

} // namespace backend
