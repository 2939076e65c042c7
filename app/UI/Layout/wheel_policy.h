#pragma once

class QWidget;

// The wheel scrolls the page: a combo box, spin box or slider that lies under the pointer
// without the keyboard focus hands the wheel on to the page around it, and the wheel does not
// give it the focus either. Once focused (a click, Tab), it takes the wheel as before.
namespace wheel_policy {

// Installs the policy application-wide; a second call does nothing.
void install();
// Whether the widget is one whose value the wheel would change.
bool changesValueOnWheel(const QWidget *widget);

} // namespace wheel_policy
