/*
 * Scans C++ source text with regular expressions and bracket counting instead of a parser. The
 * text first goes through codeOnly, which blanks whatever is not code but keeps its length, so
 * positions found later still map to source lines. awaitingExpressions then cuts out the span
 * around a co_await, lambdasIn lists the lambdas in it, and awaitFindings reports the suspicious
 * shapes between their bodies. Braced default arguments take a second route: collectAggregates and
 * withAliases gather type names over the whole tree before defaultFindings looks for parameters of
 * those types. One test applies this to the checkout, and two more pin the rules on small samples.
 */
#include "test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

// GCC 12 destroys some values twice when the full-expression that builds them also holds a
// co_await: a conditional expression whose value is an object, an aggregate built from braces
// (also as a default argument of a function called there), and a lambda that copies what it
// captures. Such values are named in a local before the await. This test reads every source
// and fails, naming file and line, on an awaiting expression of one of those shapes.

namespace {
namespace co_await_shapes {

enum class Shape {
    Conditional,
    Braces,
    CopyingLambda,
    // Comes from defaultFindings, which looks at declarations; the three shapes above come from
    // awaitFindings, which looks at awaiting expressions.
    BracedDefault,
};

const char *describe(Shape shape)
{
    switch (shape) {
    case Shape::Conditional:
        return "a conditional expression beside a co_await: name its value in a local first";
    case Shape::Braces:
        return "a braced value beside a co_await: name it in a local first";
    case Shape::CopyingLambda:
        return "a lambda that copies its captures beside a co_await: name it in a local first";
    case Shape::BracedDefault:
        return "an aggregate default argument built from braces, which a call inside a co_await "
               "destroys twice: write Type() instead";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a Shape
    // left without a message. This return covers a value outside the enum.
    return "";
}

struct Finding {
    Shape shape;
    // Index into the blanked code of the character that gave the shape away: the '?', the '{', the
    // lambda's '[', or the first letter of a defaulted parameter's type. lineOf turns it into a
    // line number.
    qsizetype at = 0;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The identifier or number that ends just before `end`.
QStringView wordBefore(QStringView code, qsizetype end)
{
    qsizetype begin = end;
    while (begin > 0 && isWordChar(code.at(begin - 1)))
        --begin;
    // Empty when the character before `end` is not a word character, so callers can compare the
    // result with keywords without a separate check.
    return code.sliced(begin, end - begin);
}

qsizetype skipSpacesBack(QStringView code, qsizetype end)
{
    while (end > 0 && code.at(end - 1).isSpace())
        --end;
    return end;
}

qsizetype skipSpaces(QStringView code, qsizetype at)
{
    while (at < code.size() && code.at(at).isSpace())
        ++at;
    return at;
}

// True when nothing but whitespace precedes `at` on its line. codeOnly asks this about text it has
// already blanked up to there, so a comment in front of a '#' counts as whitespace.
bool atLineStart(QStringView code, qsizetype at)
{
    while (at > 0 && code.at(at - 1) != u'\n') {
        if (!code.at(at - 1).isSpace())
            return false;
        --at;
    }
    return true;
}

// 1'000 and 0xFF'FF, not the quote of a character literal such as u'a'.
bool isDigitSeparator(QStringView code, qsizetype quote)
{
    const QStringView number = wordBefore(code, quote);
    // For 1'000 the word before the quote is "1", which starts with a digit, so the quote
    // separates digits. For u'a' it is "u", so the quote opens a literal.
    return !number.isEmpty() && number.front().isDigit();
}

// Comments, literals and preprocessor lines become spaces, keeping the line breaks, so what is
// left is code and a position still has its line.
QString codeOnly(const QString &source)
{
    // Works on a copy of the same length and swaps characters one for one. Inserting or removing
    // any would shift the positions that findings and lineOf depend on.
    QString code = source;
    const qsizetype n = code.size();
    const auto blank = [&code](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            if (code.at(i) != u'\n')
                code[i] = u' ';
    };
    // One pass from left to right, in which whatever opens first wins: a "//" inside a string is
    // blanked with the string, and a quote inside a comment goes with the comment.
    qsizetype i = 0;
    while (i < n) {
        const QChar c = code.at(i);
        const QChar next = i + 1 < n ? code.at(i + 1) : QChar();
        if (c == u'#' && atLineStart(code, i)) {
            qsizetype end = i;
            // A backslash skips the character after it, so a macro continued over several lines is
            // blanked as a whole. The step of two can pass the end of the text, hence the std::min
            // below.
            while (end < n && code.at(end) != u'\n')
                end += code.at(end) == u'\\' ? 2 : 1;
            end = std::min(end, n);
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'/') {
            qsizetype end = code.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            blank(i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = code.indexOf(u"*/"_s, i + 2);
            end = end < 0 ? n : end + 2;
            blank(i, end);
            i = end;
        } else if (c == u'"' && i > 0 && code.at(i - 1) == u'R'
                   && QStringList{u"R"_s, u"uR"_s, u"u8R"_s, u"UR"_s, u"LR"_s}.contains(wordBefore(code, i))) {
            // The text between the quote and the '(' is the raw string's delimiter. For R"re(x)re"
            // it is "re", so the literal ends at the first `)re"`, and quotes or backslashes
            // inside it mean nothing. The prefix must be the whole word before the quote, so an
            // identifier that merely ends in R does not start a raw string.
            const qsizetype open = code.indexOf(u'(', i);
            const QString close = u')' + code.sliced(i + 1, std::max<qsizetype>(open - i - 1, 0)) + u'"';
            qsizetype end = open < 0 ? -1 : code.indexOf(close, open);
            end = end < 0 ? n : end + close.size();
            blank(i, end);
            i = end;
        } else if (c == u'"' || (c == u'\'' && !isDigitSeparator(code, i))) {
            qsizetype j = i + 1;
            // A backslash skips the escaped character, so \" does not close the string. Stopping
            // at a line break keeps an unpaired quote from swallowing the lines after it.
            while (j < n && code.at(j) != c && code.at(j) != u'\n')
                j += code.at(j) == u'\\' ? 2 : 1;
            j = std::min(j + 1, n);
            blank(i, j);
            i = j;
        } else {
            ++i;
        }
    }
    return code;
}

// Position of the bracket that opens the one at `close`, or -1 when there is none. The three kinds
// share one depth count, which relies on the code being balanced and on codeOnly having removed
// brackets in literals and comments.
qsizetype matchingOpen(QStringView code, qsizetype close)
{
    int depth = 0;
    for (qsizetype k = close; k >= 0; --k) {
        const QChar c = code.at(k);
        if (c == u')' || c == u']' || c == u'}')
            ++depth;
        else if ((c == u'(' || c == u'[' || c == u'{') && --depth == 0)
            return k;
    }
    return -1;
}

// The forward counterpart of matchingOpen. An unclosed bracket gives code.size() rather than -1,
// so the result can serve directly as an end bound.
qsizetype matchingClose(QStringView code, qsizetype open)
{
    int depth = 0;
    for (qsizetype k = open; k < code.size(); ++k) {
        const QChar c = code.at(k);
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if ((c == u')' || c == u']' || c == u'}') && --depth == 0)
            return k;
    }
    return code.size();
}

// Tells whether the last word before `end`, ignoring spaces, is one of `words`. A constexpr in
// between is stepped over, so the '(' of `if constexpr (` still counts as following an `if`.
bool endsWithKeyword(QStringView code, qsizetype end, std::initializer_list<QStringView> words)
{
    end = skipSpacesBack(code, end);
    QStringView word = wordBefore(code, end);
    if (word == u"constexpr")
        word = wordBefore(code, skipSpacesBack(code, end - word.size()));
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A brace that opens statements (a function's, a lambda's, a compound statement's) or a type's
// or namespace's members, rather than a braced value.
bool opensBlock(QStringView code, qsizetype brace)
{
    const qsizetype end = skipSpacesBack(code, brace);
    if (end == 0)
        return true;
    const QChar last = code.at(end - 1);
    // What may stand before a block: ')' after parameters or a condition, ';' or a brace after
    // another statement, ':' after a label or access specifier, ']' after the captures of a lambda
    // without parameters.
    if (QStringView(u");{}:]").contains(last))
        return true;
    if (endsWithKeyword(code, end, {u"else", u"do", u"try", u"mutable", u"noexcept", u"const",
                                    u"override", u"final", u"extern"}))
        return true;
    // Matches a trailing return type such as `-> QCoro::Task<>`, or the head of a type or
    // namespace such as `struct A : B`. The class excludes '=', so the brace in `struct A a = {`
    // is still a value.
    static const QRegularExpression head(
        uR"re((->\s*[\w:<>,\s*&]+|\b(namespace|struct|class|union|enum)\b[^;{}()=]*)$)re"_s);
    // Looks back over at most 300 characters, which bounds the regex work for each brace; a longer
    // head would not be recognised.
    const qsizetype from = std::max<qsizetype>(0, end - 300);
    return head.match(code.sliced(from, end - from)).hasMatch();
}

// The '[' of the lambda whose body opens at the brace, or -1.
qsizetype lambdaIntroducer(QStringView code, qsizetype brace)
{
    static const QRegularExpression trailingReturn(uR"re(->\s*[\w:<>,\s*&]+$)re"_s);
    // Peels the lambda's head from the brace backwards: trailing return type, specifiers,
    // parameter list, captures. The order matters, since each step expects `end` to sit just
    // behind the next part.
    qsizetype end = skipSpacesBack(code, brace);
    const qsizetype from = std::max<qsizetype>(0, end - 200);
    // The match is relative to the slice, so `from` is added back to get a position in the code.
    if (const auto match = trailingReturn.match(code.sliced(from, end - from)); match.hasMatch())
        end = skipSpacesBack(code, from + match.capturedStart());
    while (endsWithKeyword(code, end, {u"mutable", u"constexpr", u"noexcept", u"static"}))
        end = skipSpacesBack(code, end - wordBefore(code, end).size());
    // The parameter list is optional. An unmatched ')' gives -1, which the clamp turns into 0, and
    // the check below then returns -1.
    if (end > 0 && code.at(end - 1) == u')')
        end = skipSpacesBack(code, std::max<qsizetype>(matchingOpen(code, end - 1), 0));
    if (end == 0 || code.at(end - 1) != u']')
        return -1;
    const qsizetype open = matchingOpen(code, end - 1);
    const qsizetype before = skipSpacesBack(code, std::max<qsizetype>(open, 0));
    // A '[' right after a name or a ')' is a subscript, as in `values[i]`. Keywords such as return
    // are words too but can precede a lambda, so `return [x] {` is let through.
    if (open < 0 || (before > 0 && (isWordChar(code.at(before - 1)) || code.at(before - 1) == u')')
                     && !endsWithKeyword(code, before, {u"return", u"co_return", u"co_await", u"throw"})))
        return -1;
    return open;
}

// Half-open range of positions in the blanked code; `end` is the position of the ';' or closing
// bracket that stops the expression.
struct Span {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The full-expression of each co_await: the statement, or the condition of an if, while, for
// or switch, that holds it. One span however many awaits it holds.
QList<Span> awaitingExpressions(QStringView code)
{
    // The underscore is a word character, so \b keeps a name such as co_await_shapes from
    // matching.
    static const QRegularExpression await(uR"re(\bco_await\b)re"_s);
    QList<Span> spans;
    // Begins of the spans already recorded. Two awaits in one expression walk back to the same
    // begin, so `co_await g(co_await h())` yields one span and its shapes are reported once.
    QSet<qsizetype> starts;
    for (auto it = await.globalMatch(code); it.hasNext();) {
        const qsizetype at = it.next().capturedStart();
        // `operator co_await` declares a function and awaits nothing.
        if (endsWithKeyword(code, at, {u"operator"}))
            continue;
        qsizetype begin = 0;
        // Walks back from the await to where its expression starts. Closed bracket pairs are
        // jumped over whole, while the open '(' of a surrounding call is passed, which widens the
        // span to the outer expression. If no boundary turns up, it starts at the beginning of the
        // text.
        for (qsizetype k = at - 1; k >= 0; --k) {
            const QChar c = code.at(k);
            if (c == u')' || c == u']' || c == u'}') {
                const qsizetype open = matchingOpen(code, k);
                if (open < 0)
                    break;
                // A lambda earlier in the same expression.
                if (const qsizetype introducer = c == u'}' ? lambdaIntroducer(code, open) : -1; introducer >= 0) {
                    // Its '}' would otherwise look like the end of an earlier block and cut the
                    // expression short, hiding what stands before the lambda.
                    k = introducer;
                    continue;
                }
                // A finished block, or the closed head of an if or a loop, ends what came before.
                // In `if (self) co_await f();` the span starts after the ')', so a '?' in the
                // condition is not blamed on the await.
                if ((c == u'}' && opensBlock(code, open))
                    || (c == u')' && endsWithKeyword(code, open, {u"if", u"while", u"for", u"switch", u"catch"}))) {
                    begin = k + 1;
                    break;
                }
                k = open;
            } else if ((c == u'{' && opensBlock(code, k))
                       || (c == u'(' && endsWithKeyword(code, k, {u"if", u"while", u"for", u"switch"}))
                       || c == u';') {
                // The opening brace of the enclosing block, the '(' of a condition being awaited
                // in, or the previous ';'. An await inside a lambda's body stops at that body's
                // brace, so it gets its own span apart from the expression holding the lambda.
                begin = k + 1;
                break;
            }
        }
        if (starts.contains(begin))
            continue;
        starts.insert(begin);
        qsizetype end = begin;
        // Runs forward to a ';' at depth 0 or to a closing bracket that was not opened within the
        // span. In `if (co_await f(a)) {` the first ')' brings the depth back to 0 and the second
        // one ends the span. Semicolons inside a lambda's body are deeper and pass.
        for (int depth = 0; end < code.size(); ++end) {
            const QChar c = code.at(end);
            if (c == u'(' || c == u'[' || c == u'{')
                ++depth;
            else if ((c == u')' || c == u']' || c == u'}') && depth-- == 0)
                break;
            else if (c == u';' && depth == 0)
                break;
        }
        spans.append({begin, end});
    }
    return spans;
}

struct Lambda {
    qsizetype introducer = 0;   // its '['
    qsizetype captureEnd = 0;   // its ']'
    qsizetype body = 0;         // its body's '{'
    qsizetype bodyEnd = 0;      // and '}'
};

// The lambdas that begin inside [begin, end).
QList<Lambda> lambdasIn(QStringView code, qsizetype begin, qsizetype end)
{
    // Anchored at the end of the captures or parameters and finishing at the body's '{'. Without
    // such a brace the '[' does not count as a lambda.
    static const QRegularExpression specifiers(uR"re(^\s*((mutable|constexpr|noexcept|static)\b\s*)*(->\s*[\w:<>,\s*&]+)?\{)re"_s);
    QList<Lambda> lambdas;
    // `i` is not moved past a lambda that was found, so lambdas nested in its captures, arguments
    // or body are listed too, after the outer one.
    for (qsizetype i = begin; i < end; ++i) {
        if (code.at(i) != u'[')
            continue;
        if (i + 1 < end && code.at(i + 1) == u'[') {   // an attribute
            i = matchingClose(code, i);
            continue;
        }
        const qsizetype before = skipSpacesBack(code, i);
        if (before > 0) {
            const QChar last = code.at(before - 1);
            // Also drops structured bindings: in `const auto [ok, text]` the word before the '['
            // is auto.
            const bool subscript = isWordChar(last) || last == u')' || last == u']';
            if (subscript && !endsWithKeyword(code, before, {u"return", u"co_return", u"co_await", u"throw"}))
                continue;
        }
        const qsizetype close = matchingClose(code, i);
        qsizetype after = skipSpaces(code, close + 1);
        if (after < end && code.at(after) == u'(')
            after = matchingClose(code, after) + 1;
        const auto tail = specifiers.match(code.sliced(after, std::min(end, after + 200) - after));
        if (!tail.hasMatch())
            continue;
        // The match ends with the '{', so its last character is where the body opens.
        const qsizetype body = after + tail.capturedLength() - 1;
        lambdas.append({i, close, body, matchingClose(code, body)});
    }
    return lambdas;
}

// Captures that copy nothing: by reference, or the object's pointer.
bool copiesCaptures(QStringView captures)
{
    // Commas count as separators at depth 0 only, so `t = f(a, b)` stays one capture.
    int depth = 0;
    qsizetype from = 0;
    // Goes one step past the end, where a made-up comma closes the last capture.
    for (qsizetype i = 0; i <= captures.size(); ++i) {
        const QChar c = i < captures.size() ? captures.at(i) : u',';
        if (c == u'(' || c == u'[' || c == u'{' || c == u'<')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}' || c == u'>')
            --depth;
        else if (c == u',' && depth == 0) {
            const QStringView capture = captures.sliced(from, i - from).trimmed();
            from = i + 1;
            // For `&, copy` the first capture is passed over and the second returns true. A
            // default `=` and `*this` count as copies as well, since neither starts with '&' nor
            // equals "this".
            if (!capture.isEmpty() && !capture.startsWith(u'&') && capture != u"this")
                return true;
        }
    }
    return false;
}

// The shapes that GCC 12 destroys twice, in the awaiting expressions of the code.
QList<Finding> awaitFindings(QStringView code)
{
    QList<Finding> findings;
    for (const Span &span : awaitingExpressions(code)) {
        const QList<Lambda> lambdas = lambdasIn(code, span.begin, span.end);
        QList<std::pair<qsizetype, qsizetype>> bodies;   // the lambdas' own statements
        for (const Lambda &lambda : lambdas) {
            if (copiesCaptures(code.sliced(lambda.introducer + 1, lambda.captureEnd - lambda.introducer - 1)))
                findings.append({Shape::CopyingLambda, lambda.introducer});
            // Recorded for lambdas of either kind, as the scan below has to jump over their
            // bodies.
            bodies.append({lambda.body, lambda.bodyEnd});
        }
        for (qsizetype i = span.begin; i < span.end; ++i) {
            const auto inBody = std::find_if(bodies.cbegin(), bodies.cend(),
                                             [i](const auto &body) { return i >= body.first && i <= body.second; });
            if (inBody != bodies.cend()) {
                // Statements in a lambda's body run when it is called and are full-expressions of
                // their own, so a '?' or '{' there does not belong to this await. The captures lie
                // outside the body and are still scanned.
                i = inBody->second;
                continue;
            }
            if (code.at(i) == u'?')
                findings.append({Shape::Conditional, i});
            else if (code.at(i) == u'{')
                findings.append({Shape::Braces, i});
        }
    }
    // Lambdas were added before the other shapes, so sorting restores source order, which the
    // samples compare against. No two findings here share a position, as each sits on its own '[',
    // '?' or '{'.
    std::sort(findings.begin(), findings.end(), [](const Finding &a, const Finding &b) { return a.at < b.at; });
    return findings;
}

// The names of the aggregates the code defines: structs without constructors, virtual functions
// or non-public parts, and the aliases of such names.
void collectAggregates(QStringView code, QSet<QString> &aggregates, QHash<QString, QString> &aliases)
{
    // The match stops at the opening brace, so the search carries on inside the struct and finds
    // nested ones too. Names are stored without their scope, which is also how defaultFindings
    // looks them up.
    static const QRegularExpression definition(uR"re(\bstruct\s+(\w+)\s*(final\s*)?(:[^;{()]*)?\{)re"_s);
    for (auto it = definition.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        const QString name = match.captured(1);
        const qsizetype open = match.capturedEnd() - 1;
        const qsizetype close = matchingClose(code, open);
        // Leaving out nested bodies keeps a `private:` or a constructor of an inner type from
        // counting against the outer one.
        QString members;   // the struct's own level, without nested bodies
        int depth = 0;
        for (qsizetype i = open + 1; i < close; ++i) {
            const QChar c = code.at(i);
            if (c == u'{')
                ++depth;
            else if (c == u'}')
                --depth;
            else if (depth == 0)
                members += c;
        }
        // The name followed by '(' marks a constructor. The character before it may not be '~', so
        // a destructor does not match, nor ':', so a qualified use of the name does not.
        const QRegularExpression constructor(uR"re((^|[^\w~:])%1\s*\()re"_s.arg(name));
        static const QRegularExpression nonAggregate(uR"re(\b(virtual|private|protected|Q_OBJECT|Q_GADGET)\b)re"_s);
        if (!members.contains(constructor) && !members.contains(nonAggregate))
            aggregates.insert(name);
    }
    static const QRegularExpression alias(uR"re(\busing\s+(\w+)\s*=\s*(?:[\w]+::)*(\w+)\s*;)re"_s);
    for (auto it = alias.globalMatch(code); it.hasNext();) {
        const auto match = it.next();
        aliases.insert(match.captured(1), match.captured(2));
    }
}

// Adds the aliases of known aggregates to the set. It has to run after the sources have been
// collected, since an alias and its struct may come from different files.
QSet<QString> withAliases(QSet<QString> aggregates, const QHash<QString, QString> &aliases)
{
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        if (aggregates.contains(it.value()))
            aggregates.insert(it.key());
    return aggregates;
}

// Parameters of one of the aggregates defaulted with braces: `Options options = {}`. A call that
// takes the default builds the aggregate in the caller's expression, and so inside its co_await.
QList<Finding> defaultFindings(QStringView code, const QSet<QString> &aggregates)
{
    // The lookbehind drops '=' signs that end another operator, such as == or +=. The optional
    // name lets `= PageArgs{...}` match as well as `= {`.
    static const QRegularExpression braced(uR"re((?<![=!<>+\-*/%&|^])=\s*((\w+::)*\w+\s*)?\{)re"_s);
    QList<Finding> findings;
    for (auto it = braced.globalMatch(code); it.hasNext();) {
        const qsizetype equals = it.next().capturedStart();
        // Back over the parameter's name, its '&' or '*', its template arguments, to its type.
        qsizetype at = skipSpacesBack(code, equals);
        // For `const PageArgs &args = {}` this steps over "args", the loop below over '&', and the
        // word then left is PageArgs.
        at = skipSpacesBack(code, at - wordBefore(code, at).size());
        while (at > 0 && (code.at(at - 1) == u'&' || code.at(at - 1) == u'*'))
            at = skipSpacesBack(code, at - 1);
        // Goes back to the matching '<', so `std::optional<Options> o = {}` is judged by optional,
        // the type being built, and not by its argument.
        if (at > 0 && code.at(at - 1) == u'>') {
            int depth = 0;
            while (at > 0) {
                const QChar c = code.at(--at);
                if (c == u'>')
                    ++depth;
                else if (c == u'<' && --depth == 0)
                    break;
            }
            at = skipSpacesBack(code, at);
        }
        const QStringView type = wordBefore(code, at);
        if (!aggregates.contains(type.toString()))
            continue;
        // Only inside a parameter list: the nearest unclosed bracket before it is a '('.
        QChar opener;
        // Walks left while counting closed brackets. A '{' found first means a member or a local
        // variable, and a ';' at depth 0 means a separate statement; neither is a default
        // argument.
        for (qsizetype k = at - type.size() - 1, depth = 0; k >= 0 && opener.isNull(); --k) {
            const QChar c = code.at(k);
            if (c == u')' || c == u']' || c == u'}')
                ++depth;
            else if ((c == u'(' || c == u'[' || c == u'{') && depth-- == 0)
                opener = c;
            else if (c == u';' && depth == 0)
                break;
        }
        if (opener == u'(')
            findings.append({Shape::BracedDefault, at - type.size()});
    }
    return findings;
}

// One file as the checks see it: `code` has been through codeOnly, so literals and comments no
// longer show in it.
struct Source {
    QString path;   // relative to the checkout
    QString code;
};

// Every C++ source that GCC compiles, by folder.
QList<Source> sourcesIn(const QDir &root, const QStringList &folders)
{
    QList<Source> sources;
    for (const QString &folder : folders) {
        QDirIterator it(root.filePath(folder), {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                // Records a failure and goes on, so an unreadable file fails the test while the
                // rest are still read. The fatal ASSERT macros need a function returning void and
                // could not be used here.
                ADD_FAILURE() << "cannot read " << qPrintable(file.fileName());
                continue;
            }
            sources.append({root.relativeFilePath(file.fileName()), codeOnly(QString::fromUtf8(file.readAll()))});
        }
    }
    // Directory iteration promises no order; sorting by path keeps the failure list the same from
    // run to run.
    std::sort(sources.begin(), sources.end(), [](const Source &a, const Source &b) { return a.path < b.path; });
    return sources;
}

// The folders whose functions run inside the studio's coroutines, and those that only build.
const QStringList kCoroutineFolders = {u"app"_s, u"engine"_s, u"host"_s, u"modules"_s, u"tests"_s};
// Read for aggregate definitions and for awaits like the others, but braced defaults in these
// folders are not reported.
const QStringList kOtherFolders = {u"backend"_s, u"bench"_s};

// Line numbers count from 1. The result fits the real file because codeOnly keeps its line breaks.
int lineOf(QStringView code, qsizetype at)
{
    return int(code.first(at).count(u'\n')) + 1;
}

// This source lies under tests and is scanned too; its samples are string literals, so codeOnly
// blanks them and they raise no findings.
TEST(CoAwaitShapes, NoAwaitingExpressionBuildsAValueThatGcc12DestroysTwice)
{
    const QDir root(QStringLiteral(VANTREL_SOURCE_DIR));
    const QList<Source> studio = sourcesIn(root, kCoroutineFolders);
    const QList<Source> others = sourcesIn(root, kOtherFolders);
    // A wrong folder would find nothing and pass.
    ASSERT_GE(studio.size(), 800) << qPrintable(root.path());

    // Names are gathered from both groups before any default is checked, because a parameter in
    // one file may have a type defined in another.
    QSet<QString> aggregates;
    QHash<QString, QString> aliases;
    for (const QList<Source> *sources : {&studio, &others})
        for (const Source &source : *sources)
            collectAggregates(source.code, aggregates, aliases);
    aggregates = withAliases(aggregates, aliases);
    // Two known aggregates show that collecting works: with an empty set defaultFindings would
    // report nothing and the test would pass. If either type is renamed or gains a constructor,
    // this line has to change with it.
    ASSERT_TRUE(aggregates.contains(u"VSheetOptions"_s) && aggregates.contains(u"PageArgs"_s));

    qsizetype awaits = 0;
    for (const QList<Source> *sources : {&studio, &others}) {
        for (const Source &source : *sources) {
            awaits += awaitingExpressions(source.code).size();
            QList<Finding> findings = awaitFindings(source.code);
            if (sources == &studio)
                findings += defaultFindings(source.code, aggregates);
            for (const Finding &finding : std::as_const(findings))
                ADD_FAILURE() << qPrintable(source.path) << ':' << lineOf(source.code, finding.at) << ": "
                              << describe(finding.shape);
        }
    }
    // A lower bound like the one on the file count: if awaitingExpressions stopped recognising
    // awaits, there would be no findings and no other sign of it.
    EXPECT_GE(awaits, 1000);
}

// Each sample is code on its own, the shapes it should be found to hold in order.
struct Sample {
    const char *code;
    // Compared element by element, so both the order and the number of findings matter; an empty
    // list says the sample must pass.
    QList<Shape> shapes;
};

QList<Shape> shapesOf(const QList<Finding> &findings)
{
    QList<Shape> shapes;
    for (const Finding &finding : findings)
        shapes.append(finding.shape);
    return shapes;
}

// Checks awaitFindings against short snippets, which go through codeOnly just as files do. A
// change to the bracket or lambda helpers should get a sample on each side: one that must be
// flagged and a close relative that must not.
TEST(CoAwaitShapesRules, FlagsWhatGcc12DestroysTwiceAndPassesTheRest)
{
    using enum Shape;
    const Sample samples[] = {
        // Destroyed twice (or freed while still in use) by GCC 12.
        {"co_await f(cond ? a : QString());", {Conditional}},
        {"const QString s = cond ? co_await g() : QString();", {Conditional}},
        {"co_await (cond ? first() : second());", {Conditional}},
        {"x = (co_await g()) + (cond ? a : b).size();", {Conditional}},
        {"co_await VSheet::open(this, content, {u\"Title\"_s});", {Braces}},
        {"co_await VSheet::open(this, content, VSheetOptions{.label = label});", {Braces}},
        {"co_await open(this, {});", {Braces}},
        {"co_await Awaiter{state};", {Braces}},
        {"co_await animations::navigateTo(self, route, [clips, workspace] { return make(clips, workspace); });",
         {CopyingLambda}},
        {"co_await navigateTo(self, route, [args]() -> QWidget * { return pages::create(name, args); });",
         {CopyingLambda}},
        {"co_await run([=] { return a; });", {CopyingLambda}},
        {"co_await run([t = QString(x)] { return t; });", {CopyingLambda}},
        {"co_await run([&, copy] { return copy; });", {CopyingLambda}},
        {"co_await run([*this] { return size(); });", {CopyingLambda}},
        {"co_await navigateTo(self, route, [text] { return pages::create(name, {.extra = {{key, text}}}); });",
         {CopyingLambda}},
        {"if (co_await confirm(this, cond ? a : b)) {\n  go();\n}", {Conditional}},
        {"for (const auto &item : co_await list({})) {\n  use(item);\n}", {Braces}},
        {"if (self)\n    co_await f(cond ? a : b);", {Conditional}},
        {"void f()\n{\n    co_await g(a, [copy] { return copy; }, c ? d : e);\n}", {CopyingLambda, Conditional}},
        {"co_await g([copy] { return copy; }, co_await h());", {CopyingLambda}},
        // Sound: named locals, and temporaries that GCC 12 destroys once.
        {"co_await f(QString(x));", {}},
        {"co_await f(u\"x ? y : {z}\"_s); // a ? b : {c}", {}},
        {"co_await f(make(a), a + b, std::move(c));", {}},
        {"const auto chosen = co_await VSheet::open(this, content, options);", {}},
        {"co_await navigateTo(self, route, [this, &clips] { return build(clips); });", {}},
        {"co_await run([&] { return a; });", {}},
        {"co_await run([] { return 1; });", {}},
        {"co_await run([]() -> QCoro::Task<> { co_await g(); }());", {}},
        {"x = values[index] + co_await g(values[0]);", {}},
        {"const auto [ok, text] = co_await g();", {}},
        {"QList<int> list{1, 2};\nconst QString s = cond ? a : b;\nco_await f(list, s);", {}},
        {"if (cond ? a : b) {\n    co_await f();\n}", {}},
        {"auto options = VSheetOptions{.label = label};\nco_await VSheet::open(this, content, options);", {}},
        {"detached_task::runDetached([](QPointer<X> self) -> QCoro::Task<> {\n"
         "    if (self)\n        co_await self->load();\n}(this), where);", {}},
        {"class A {\n    Awaiter operator co_await() const { return Awaiter{_state}; }\n};", {}},
        {"co_await f(); // cond ? {a} : [b]\n/* [copy] { } */", {}},
        {"QTimer::singleShot(0, [copy] { use(copy); });\nco_await g();", {}},
    };
    for (const Sample &sample : samples) {
        // Adds the snippet to the failure message, as the samples share one EXPECT_EQ and could
        // not be told apart by line.
        SCOPED_TRACE(sample.code);
        EXPECT_EQ(shapesOf(awaitFindings(codeOnly(QString::fromUtf8(sample.code)))), sample.shapes);
    }
}

// Covers the path for default arguments from collecting names to reporting, with the set built
// here instead of from the checkout.
TEST(CoAwaitShapesRules, FlagsBracedAggregateDefaultsOnly)
{
    QSet<QString> aggregates;
    QHash<QString, QString> aliases;
    collectAggregates(codeOnly(uR"(
        struct VSheetOptions { QString label{}; int maxWidth = 720; };
        struct PageArgs { QString workspaceId = {}; QVariantMap extra = {}; };
        struct Clip { Clip(QString path); QString path; };
        struct Shown : QObject { Q_OBJECT public: QString name; };
        class VSheet { public: using Options = VSheetOptions; };
    )"_s), aggregates, aliases);
    aggregates = withAliases(aggregates, aliases);
    // Clip is left out for its constructor and Shown for Q_OBJECT, while Options gets in through
    // the alias inside VSheet. The braces in `label{}` do not disqualify VSheetOptions, since
    // member initialisers leave a struct an aggregate.
    EXPECT_EQ(aggregates, (QSet<QString>{u"VSheetOptions"_s, u"PageArgs"_s, u"Options"_s}));

    // The flagged samples cover an alias, a reference parameter and a qualified type with a named
    // value. The others show `Options()` in place of braces, types outside the set, and locals in
    // a function body.
    const Sample samples[] = {
        {"QCoro::Task<> open(QWidget *context, QWidget *content, Options options = {});", {Shape::BracedDefault}},
        {"QWidget *create(const QString &name, const PageArgs &args = {});", {Shape::BracedDefault}},
        {"void push(pages::PageArgs args = pages::PageArgs{.token = t});", {Shape::BracedDefault}},
        {"QCoro::Task<> open(QWidget *context, QWidget *content, Options options = Options());", {}},
        {"QCoro::Task<> open(QString title = {}, std::optional<QString> status = {}, Clip clip = {});", {}},
        {"void f()\n{\n    Options options = {};\n    PageArgs args{};\n}", {}},
    };
    for (const Sample &sample : samples) {
        SCOPED_TRACE(sample.code);
        EXPECT_EQ(shapesOf(defaultFindings(codeOnly(QString::fromUtf8(sample.code)), aggregates)), sample.shapes);
    }
}

} // namespace co_await_shapes
} // namespace
