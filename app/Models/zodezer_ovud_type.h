#pragma once

#include <QString>

// A kind of content-flow result: its id ("linkedin_post"), the label people read and the
// platform it belongs to.
struct ZodezerOvudType {
    QString id;
    QString label;
    QString platform;

    // The predefined kind with that id; otherwise a kind whose platform is the id's first "_"
    // part and whose label is the remaining parts capitalised and joined by blanks (the id
    // itself when none remain).
    static ZodezerOvudType fromId(const QString &id);
    bool operator==(const ZodezerOvudType &other) const = default;
};
