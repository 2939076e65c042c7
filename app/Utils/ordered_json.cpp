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
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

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

Node &Node::add(const QString &key, Node value)
{
    _keys.push_back(key);
    _items.push_back(std::move(value));
    return *this;
}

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

} // namespace ordered_json
