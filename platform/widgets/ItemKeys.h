#pragma once
// The keys of a list or tree that the mouse has its own ways for: Return and Enter do what a
// double-click does, F2 and Delete what the rename and delete commands do, the Menu key and Shift+F10
// open the context menu at the current item, and a current item or selection moved by a key does
// what a click does.
#include <QPoint>

#include <functional>

class QAbstractItemView;

struct TItemKeyActions {
    std::function<void()> Clicked = {};   // the current item or the selection was moved by a key
    std::function<void()> Activated = {}; // Return, Enter
    std::function<void()> Rename = {};    // F2
    std::function<void()> Delete = {};    // Delete
    std::function<void(const QPoint& globalPos)> ContextMenu = {}; // Menu key, Shift+F10
};

// Watches the view's keys; an action left empty leaves its key to the view. Return, F2, Delete and
// the menu keys act on the current item: one that is not selected yet is selected first, as a click
// would; without a current item they do nothing.
void WatchItemKeys(QAbstractItemView* view, TItemKeyActions actions);

// Where a context menu opened from the keyboard appears: at the current item (its lower left, so the
// item stays readable), or at the view's top left without one; in screen coordinates.
QPoint CurrentItemMenuPosition(const QAbstractItemView* view);
