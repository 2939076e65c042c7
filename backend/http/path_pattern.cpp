/*
 * Parses a route pattern once into typed segments, then compares them one by one with the decoded
 * segments of a request path. The constructor fills _segments and _specificity in step, one entry
 * each per segment, and the other methods only read them. matches() and match() must accept the
 * same paths, so a change to one belongs in the other.
 */
#include "http/path_pattern.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace backend {

PathPattern::PathPattern(const QString &pattern) : _text(pattern)
{
    // Empty pieces are dropped, so "/a//b/" reads as "/a/b", and "/" has no segments and matches
    // only an empty list.
    const auto pieces = pattern.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto &piece = pieces[i];
        if (piece.startsWith(u'{') && piece.endsWith(u'}')) {
            auto name = piece.mid(1, piece.size() - 2);
            if (name.endsWith(u"..."_s)) {
                // match() stops at a rest parameter, so segments behind it, as in
                // "/files/{path...}/edit", would never be compared.
                if (i != pieces.size() - 1)
                    throw std::logic_error("a rest parameter must end the route pattern");
                name.chop(3);
                _segments.append({Kind::Rest, name});
                // "/files/{path...}" ranks as [2, 0], "/files/{id}" as [2, 1] and "/files/new" as
                // [2, 2].
                _specificity.append(0);
            } else {
                _segments.append({Kind::Param, name});
                _specificity.append(1);
            }
        } else {
            _segments.append({Kind::Literal, piece});
            _specificity.append(2);
        }
    }
}

QString PathPattern::shape() const
{
    QStringList pieces;
    for (const auto &segment : _segments) {
        switch (segment.kind) {
        case Kind::Literal: pieces.append(segment.text); break;
        case Kind::Param: pieces.append(u"{}"_s); break;
        case Kind::Rest: pieces.append(u"{...}"_s); break;
        }
    }
    return u"/"_s + pieces.join(u'/');
}

QString PathPattern::logged(const QHash<QString, QString> &params, const QStringList &hidden) const
{
    QStringList pieces;
    for (const auto &segment : _segments) {
        // The "/" left unencoded below keeps a rest value readable: "a b/c" is logged as
        // "a%20b/c".
        if (segment.kind == Kind::Literal || hidden.contains(segment.text))
            pieces.append(segment.kind == Kind::Literal ? segment.text : u'{' + segment.text + u'}');
        else
            pieces.append(QString::fromLatin1(QUrl::toPercentEncoding(params.value(segment.text), "/")));
    }
    return u"/"_s + pieces.join(u'/');
}

QString PathPattern::firstLiteral() const
{
    if (_segments.isEmpty() || _segments.first().kind != Kind::Literal)
        return {};
    return _segments.first().text;
}

bool PathPattern::matches(const QStringList &segments) const
{
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        const auto &segment = _segments[i];
        // Tested before the rest case, so "/files" does not match "/files/{path...}": a rest
        // parameter needs at least one segment.
        if (i >= segments.size())
            return false;
        if (segment.kind == Kind::Rest)
            return true;
        if (segment.kind == Kind::Literal && segments[i] != segment.text)
            return false;
    }
    // The loop has only ruled out paths that are too short; surplus segments fail here.
    return segments.size() == _segments.size();
}

std::optional<QHash<QString, QString>> PathPattern::match(const QStringList &segments) const
{
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        const auto &segment = _segments[i];
        if (segment.kind == Kind::Rest) {
            if (i >= segments.size())
                return std::nullopt;
            // For "/files/{path...}", the segments "files", "a", "b" give path = "a/b".
            params.insert(segment.text, segments.mid(i).join(u'/'));
            return params;
        }
        if (i >= segments.size())
            return std::nullopt;
        if (segment.kind == Kind::Literal) {
            if (segments[i] != segment.text)
                return std::nullopt;
        } else {
            params.insert(segment.text, segments[i]);
        }
    }
    if (segments.size() != _segments.size())
        return std::nullopt;
    return params;
}

} // namespace backend
