#pragma once

#include <QString>

// The cells of the CSV files that the studio and its backend write for spreadsheets (the posts
// and analytics exports, the chat's items), and reading them back.
namespace csv_cell {

enum class Quoting { AsNeeded, Always };

// A text as one cell. A text that a spreadsheet would run as a formula (one that starts with
// =, +, -, @, a tab or a carriage return) gets a ' in front, and so does one that starts with
// ' marks before such a character, so that restored() gives every text back exactly. The cell is
// quoted (quotes doubled) when it holds a comma, a quote, a line break or blanks at either end,
// or always.
QString write(const QString &text, Quoting quoting = Quoting::AsNeeded);

// The text that write() was given, from the field as a CSV reader gives it (without quotes).
QString restored(const QString &field);

} // namespace csv_cell
