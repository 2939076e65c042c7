/*
 * Prints JSON with two spaces per level and reads key order out of JSON text. A Node tree keeps
 * its members in insertion order and prints itself recursively, handing plain values to
 * printPlain(), which uses the same layout. memberKeys() goes the other way and scans the raw
 * bytes, since a parsed QJsonObject no longer knows the order.
 */
#include "Utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace ordered_json {

namespace {

void indent(QByteArray &out, int level)
{
    out.append(QByteArray(level * 2, ' '));
}

// A scalar in JSON's own spelling, borrowed from QJsonDocument.
QByteArray scalar(const QJsonValue &value)
{
    // QJsonDocument takes only an array or object at the top, so the scalar is wrapped in a
    // one-element array and the two brackets are cut off again. The text a"b becomes ["a\"b"] and
    // then "a\"b", quoted and escaped.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The caller has already written the indentation or the key, so the first line gets none here.
// Members go one level deeper and the closing bracket returns to `level`.
void printPlain(QByteArray &out, const QJsonValue &value, int level)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out.append("{}");
            return;
        }
        out.append("{\n");
        qsizetype i = 0;
        for (auto it = object.begin(); it != object.end(); ++it, ++i) {
            indent(out, level + 1);
            out.append(scalar(it.key())).append(": ");
            printPlain(out, it.value(), level + 1);
            out.append(i + 1 < object.size() ? ",\n" : "\n");
        }
        indent(out, level);
        out.append('}');
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out.append("[]");
            return;
        }
        out.append("[\n");
        for (qsizetype i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            printPlain(out, array.at(i), level + 1);
            out.append(i + 1 < array.size() ? ",\n" : "\n");
        }
        indent(out, level);
        out.append(']');
    } else {
        // JSON has no undefined, so it is printed as null.
        out.append(scalar(value.isUndefined() ? QJsonValue() : value));
    }
}

} // namespace

Node Node::object(std::initializer_list<std::pair<QString, Node>> members)
{
    Node node;
    node._kind = Kind::Object;
    for (const auto &member : members)
        node.add(member.first, member.second);
    return node;
}

Node Node::array(std::vector<Node> items)
{
    Node node;
    node._kind = Kind::Array;
    node._items = std::move(items);
    return node;
}

// For object nodes only. _keys[i] names _items[i], so both vectors must grow together. Keys are
// not compared: adding one twice prints it twice.
Node &Node::add(const QString &key, Node value)
{
    _keys.push_back(key);
    _items.push_back(std::move(value));
    return *this;
}

// For array nodes only; on an object the item would have no key at its index when print() looks
// for one.
Node &Node::append(Node item)
{
    _items.push_back(std::move(item));
    return *this;
}

QByteArray Node::pretty() const
{
    QByteArray out;
    print(out, 0);
    return out;
}

void Node::print(QByteArray &out, int level) const
{
    // A JSON object held in a plain node is printed in QJsonObject's order; only members given
    // through add() keep their own.
    if (_kind == Kind::Plain) {
        printPlain(out, _plain, level);
        return;
    }
    const bool isObject = _kind == Kind::Object;
    if (_items.empty()) {
        out.append(isObject ? "{}" : "[]");
        return;
    }
    out.append(isObject ? "{\n" : "[\n");
    for (size_t i = 0; i < _items.size(); ++i) {
        indent(out, level + 1);
        if (isObject)
            out.append(scalar(_keys[i])).append(": ");
        _items[i].print(out, level + 1);
        out.append(i + 1 < _items.size() ? ",\n" : "\n");
    }
    indent(out, level);
    out.append(isObject ? '}' : ']');
}

QByteArray pretty(const QJsonValue &value)
{
    QByteArray out;
    printPlain(out, value, 0);
    return out;
}

namespace {

// The end of the string that starts with the quote at `start`: the index after its closing quote.
qsizetype stringEnd(const QByteArray &json, qsizetype start)
{
    qsizetype i = start + 1;
    // A backslash takes the next byte with it, so the escaped quote in "a\"b" does not end the
    // string. If the closing quote is missing, the result lies past the end of the text, and
    // callers must compare it with the size before indexing.
    while (i < json.size() && json[i] != '"')
        i += json[i] == '\\' ? 2 : 1;
    return i + 1;
}

qsizetype skipBlanks(const QByteArray &json, qsizetype i)
{
    while (i < json.size() && (json[i] == ' ' || json[i] == '\n' || json[i] == '\r' || json[i] == '\t'))
        ++i;
    return i;
}

QString decoded(const QByteArray &quoted)
{
    const QJsonDocument document = QJsonDocument::fromJson("[" + quoted + "]");
    return document.array().at(0).toString();
}

} // namespace

// Depth is 1 inside the top-level object and 2 inside the wanted member. For
// {"a":{"y":1,"x":{"z":2}},"b":3} and member "a" the result is y, x: z sits at depth 3, and the
// brace that closes "a" brings the depth back to 1 and ends the scan.
QStringList memberKeys(const QByteArray &json, const QString &member)
{
    QStringList keys;
    int depth = 0;
    bool inMember = false;
    for (qsizetype i = 0; i < json.size();) {
        const char c = json[i];
        // Strings are stepped over whole, so brackets inside them do not change the depth. A
        // string followed by a colon is a key; others are values.
        if (c == '"') {
            const qsizetype end = stringEnd(json, i);
            const qsizetype next = skipBlanks(json, end);
            if (next < json.size() && json[next] == ':') {
                const QString key = decoded(json.mid(i, end - i));
                if (inMember && depth == 2) {
                    keys << key;
                } else if (depth == 1 && key == member) {
                    // The brace is only looked at here; the main loop counts it later and raises
                    // the depth to 2. If the value is no object, the scan goes on.
                    const qsizetype value = skipBlanks(json, next + 1);
                    if (value < json.size() && json[value] == '{')
                        inMember = true;
                }
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
            if (inMember && depth < 2)
                return keys;
        }
        ++i;
    }
    // Reached when the text ends before the member is closed; the keys found so far are still
    // given.
    return inMember ? keys : QStringList();
}

} // namespace ordered_json
