/*
 * Answers questions about the program's own windows by asking the X server directly, over the xcb
 * connection that Qt already holds, so it works only under the xcb platform. Each query sends a
 * request, blocks for its reply, reads the fields it needs and frees the reply with free. Windows
 * are compared by their ancestor directly below the root, found by following the query-tree parent
 * chain, so a window manager's frame and the client window inside it count as one. IsOnTopOf walks
 * the root's children from the top of the stack down; the other queries read the input focus or a
 * window property.
 */
#include "X11Windows.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace parrox::test {

namespace x11 {

namespace {

xcb_connection_t* Connection()
{
    // Null when Qt runs on another platform; Available() reports exactly this.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t Root()
{
    // Uses the first screen's root and assumes the connection exists and has at least one screen.
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

// The window directly under the root that holds `window` (its frame, under a window manager).
xcb_window_t TopOf(xcb_window_t window)
{
    // Climbs one parent per round trip; a failed query, such as one for a window that no longer
    // exists, gives XCB_NONE.
    while (window != XCB_NONE) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr);
        if (tree == nullptr) {
            return XCB_NONE;
        }
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        std::free(tree);
        // Stops at the root's child: a client window W reparented into frame F first gives parent
        // F, then F's parent is the root, so F is returned.
        if (parent == root || parent == XCB_NONE) {
            return window;
        }
        window = parent;
    }
    return XCB_NONE;
}

bool Viewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(Connection(), xcb_get_window_attributes(Connection(), window), nullptr);
    // Only VIEWABLE counts, so a window that is mapped but has an unmapped ancestor does not; a
    // failed reply also reads as not viewable.
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// The root's children, bottom first.
std::vector<xcb_window_t> Stacking()
{
    // QueryTree lists the children in stacking order, lowest first, which IsOnTopOf relies on.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), Root()), nullptr);
    if (tree == nullptr) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    // Copied out before the reply is freed, because the children array lives inside the reply.
    std::vector<xcb_window_t> stacking(children, children + xcb_query_tree_children_length(tree));
    std::free(tree);
    return stacking;
}

xcb_window_t TopOf(const QWidget* widget)
{
    // Under the xcb platform winId() is the X window id.
    return TopOf(static_cast<xcb_window_t>(widget->winId()));
}

}  // namespace

bool Available()
{
    return Connection() != nullptr;
}

bool IsOnTopOf(const QWidget* window, const std::vector<const QWidget*>& windows)
{
    // An unknown or unmapped window is on top of nothing.
    const xcb_window_t top = TopOf(window);
    if (top == XCB_NONE || !Viewable(top)) {
        return false;
    }
    // `window` may itself be in `windows`; that is harmless, because the walk below matches its
    // own frame before it searches this list.
    std::vector<xcb_window_t> ours;
    for (const QWidget* other : windows) {
        ours.push_back(TopOf(other));
    }
    const std::vector<xcb_window_t> stacking = Stacking();
    // Walks from the top of the stack down, and the first of our viewable frames met decides.
    // Other clients' windows and our own unmapped frames are skipped, so a hidden sibling above
    // does not count.
    for (auto above = stacking.rbegin(); above != stacking.rend(); ++above) {
        if (*above == top) {
            return true;
        }
        if (std::find(ours.begin(), ours.end(), *above) != ours.end() && Viewable(*above)) {
            return false;
        }
    }
    // Reached only when `top` is absent from the root's children at the time of the second query.
    return false;
}

bool HasInputFocus(const QWidget* window)
{
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr);
    if (focus == nullptr) {
        return false;
    }
    const xcb_window_t focused = focus->focus;
    std::free(focus);
    // None and PointerRoot name no window. Otherwise the focus may be a child window or the client
    // inside a frame, so both sides are lifted to their top-level ancestors before they are
    // compared.
    return focused != XCB_NONE && focused != XCB_INPUT_FOCUS_POINTER_ROOT && TopOf(focused) == TopOf(window);
}

bool IsTransientFor(const QWidget* window, const QWidget* owner)
{
    // Reads at most one 32-bit unit of the property, requested as type WINDOW, without deleting
    // it.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        Connection(),
        xcb_get_property(Connection(), 0, static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // A missing property, another type or a value of another byte length gives false. The owner is
    // compared by its own window id, not by its frame.
    const bool transient = property != nullptr && xcb_get_property_value_length(property) == sizeof(xcb_window_t) &&
                           *static_cast<const xcb_window_t*>(xcb_get_property_value(property)) ==
                               static_cast<xcb_window_t>(owner->winId());
    std::free(property);
    return transient;
}

bool WindowManagerRunning()
{
    static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
    // only_if_exists is 1, so the atom is not created; XCB_ATOM_NONE means no client has interned
    // the name, so the root cannot carry the property.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        Connection(), xcb_intern_atom(Connection(), 1, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return false;
    }
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE) {
        return false;
    }
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        Connection(), xcb_get_property(Connection(), 0, Root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    // Any non-empty value counts; the window it names is not checked for its own copy of the
    // property.
    const bool running = property != nullptr && xcb_get_property_value_length(property) > 0;
    std::free(property);
    return running;
}

}  // namespace x11

}  // namespace parrox::test
