#pragma once

// JSON text whose object keys keep the order they were given in, pretty-printed with two
// spaces per level (QJsonDocument sorts keys and indents by four).

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace ordered_json {

class Node {
public:
    Node(const QJsonValue &value) : _plain(value) {}  // NOLINT: values convert freely
    Node(const QString &text) : _plain(text) {}        // NOLINT
    Node(int number) : _plain(number) {}               // NOLINT
    Node(qint64 number) : _plain(number) {}            // NOLINT
    Node(bool flag) : _plain(flag) {}                  // NOLINT

    static Node object(std::initializer_list<std::pair<QString, Node>> members = {});
    static Node array(std::vector<Node> items = {});

    // Appends a member to an object node or an item to an array node.
    Node &add(const QString &key, Node value);
    Node &append(Node item);

    // The text, pretty-printed, without a final line feed.
    QByteArray pretty() const;

private:
    enum class Kind { Plain, Object, Array };
    Node() = default;
    void print(QByteArray &out, int level) const;

    Kind _kind = Kind::Plain;
    QJsonValue _plain{};
    std::vector<QString> _keys{};
    std::vector<Node> _items{};
};

// A plain JSON value pretty-printed the same way (object keys in QJsonObject's order).
QByteArray pretty(const QJsonValue &value);

// The keys of the object under `member` of the top-level object of `json`, in the order the
// text gives them (a parsed QJsonObject sorts them); empty when there is no such object.
QStringList memberKeys(const QByteArray &json, const QString &member);

} // namespace ordered_json
