#include "http/header_parameters.h"

namespace backend {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

std::optional<QByteArray> headerParameter(QByteArrayView value, QByteArrayView name)
{
    const auto wanted = name.toByteArray().toLower();
    qsizetype at = 0;
    const auto size = value.size();
    while (at < size) {
        // One item: a name, and its value after '=' when it has one (the leading type has none).
        while (at < size && (isBlank(value[at]) || value[at] == ';'))
            ++at;
        const auto nameStart = at;
        while (at < size && value[at] != '=' && value[at] != ';')
            ++at;
        const auto itemName = value.sliced(nameStart, at - nameStart).trimmed().toByteArray().toLower();
        if (at >= size || value[at] != '=')
            continue;
        ++at;
        while (at < size && isBlank(value[at]))
            ++at;
        QByteArray text;
        if (at < size && value[at] == '"') {
            for (++at; at < size && value[at] != '"'; ++at) {
                if (value[at] == '\\' && at + 1 < size && (value[at + 1] == '"' || value[at + 1] == '\\'))
                    ++at;
                text.append(value[at]);
            }
            ++at; // the closing quote
            while (at < size && value[at] != ';')
                ++at; // anything after it up to the next item is not part of the value
        } else {
            const auto start = at;
            while (at < size && value[at] != ';')
                ++at;
            text = value.sliced(start, at - start).trimmed().toByteArray();
        }
        if (itemName == wanted)
            return text;
    }
    return std::nullopt;
}

} // namespace backend
