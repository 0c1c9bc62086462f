// The widget tree: z-ordered children, dirty marking with cover tests, and the update, draw and hit traversals.
#include "widgets/WidgetContainer.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace Zest
{

namespace
{

enum ReorderMode
{
    REORDER_FRONT,
    REORDER_BACK,
    REORDER_BEHIND,
    REORDER_IN_FRONT_OF,
};

} // namespace

// An updateIterator at end means no update traversal is running; UnlinkChild relies on this to
// tell whether the erased child is being visited.
WidgetContainer::WidgetContainer() : updateIterator(children.end()) {}

WidgetContainer::~WidgetContainer()
{
    // Children are neither deleted nor detached from the manager; only back-pointers to this
    // container are cleared.
    for (Widget* child : children)
    {
        if (child->parent == this) child->parent = nullptr;
    }
}

Rect WidgetContainer::GetRect() const
{
    return Rect(x, y, width, height);
}

bool WidgetContainer::Intersects(const WidgetContainer* other) const
{
    Rect a = GetRect();
    Rect b = other->GetRect();
    // The sums are done in 64 bits so x plus width cannot overflow; rectangles that only touch do
    // not intersect: a at x 0 with width 10 and b at x 10 give 10 < 10, which is false.
    return int64_t(a.mX) < int64_t(b.mX) + b.mWidth && int64_t(b.mX) < int64_t(a.mX) + a.mWidth &&
           int64_t(a.mY) < int64_t(b.mY) + b.mHeight && int64_t(b.mY) < int64_t(a.mY) + a.mHeight;
}

// A widget lands at the hint's end of its equal-zOrder peers: with the end as hint it goes after
// them and is drawn in front; with the beginning as hint it goes before them.
void WidgetContainer::InsertByZOrder(WidgetList::iterator hint, Widget* widget)
{
    // Move from the hint to the nearest place that keeps the list sorted; only one of the two loops can run.
    WidgetList::iterator pos = hint;
    while (pos != children.begin() && (*std::prev(pos))->zOrder > widget->zOrder) --pos;
    while (pos != children.end() && (*pos)->zOrder < widget->zOrder) ++pos;
    children.insert(pos, widget);
}

void WidgetContainer::UnlinkChild(WidgetList::iterator it)
{
    // Erasing the child that UpdateAll is visiting would invalidate its iterator, so the iterator
    // moves to the next sibling first and is flagged so the loop does not step again.
    if (it == updateIterator)
    {
        ++updateIterator;
        updateIteratorModified = true;
    }
    children.erase(it);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    // Null and a widget that is already a child are ignored.
    if (widget == nullptr || HasWidget(widget)) return;
    InsertByZOrder(children.end(), widget);
    // The manager is set before AddedToManager so the subtree can take it up, and the widget is
    // marked dirty deep so what it covers is redrawn.
    widget->widgetManager = widgetManager;
    widget->parent = this;
    if (widgetManager != nullptr)
    {
        widget->AddedToManager(widgetManager);
        widget->MarkDirtyDeep();
        widgetManager->RefreshMouseOver();
    }
    MarkDirty();
}

void WidgetContainer::DetachFromManager(Widget* widget)
{
    WidgetManager* manager = widget->widgetManager;
    if (manager == nullptr) return;
    // Children are detached first, depth-first, so each subtree leaves the manager before its
    // root; nulling widgetManager at the end makes a second call on this widget return at once and
    // makes RemovedFromManager skip it.
    for (Widget* child : widget->children) DetachFromManager(child);
    manager->DisableWidget(widget);
    manager->ForgetWidget(widget);
    widget->RemovedFromManager(manager);
    widget->MarkDirtyDeep();
    widget->widgetManager = nullptr;
}

void WidgetContainer::RemoveWidget(Widget* widget)
{
    auto it = std::find(children.begin(), children.end(), widget);
    if (it == children.end()) return;
    DetachFromManager(widget);
    widget->parent = nullptr;
    // A removal made while the widget was being detached may already have taken it out.
    it = std::find(children.begin(), children.end(), widget);
    if (it != children.end()) UnlinkChild(it);
}

bool WidgetContainer::HasWidget(const Widget* widget) const
{
    return std::find(children.begin(), children.end(), widget) != children.end();
}

void WidgetContainer::DisableWidget(Widget* widget)
{
    (void)widget;
}

void WidgetContainer::RemoveAllWidgets(bool doDelete, bool recursive)
{
    while (!children.empty())
    {
        // Always takes the front child, which RemoveWidget unlinks, so the loop ends when the list
        // is empty; with recursive the child's own children go after it is detached, and deletion
        // comes last.
        Widget* child = children.front();
        RemoveWidget(child);
        if (recursive) child->RemoveAllWidgets(doDelete, recursive);
        if (doDelete) delete child;
    }
}

void WidgetContainer::SetFocus(Widget* widget)
{
    (void)widget;
}

namespace
{

// Depth-first in list order; returns 1 when `a` is met first, 2 when `b` is, 0 when neither.
int FindFirstOf(const WidgetContainer* container, const Widget* a, const Widget* b)
{
    for (const Widget* child : container->children)
    {
        if (child == a) return 1;
        if (child == b) return 2;
        int found = FindFirstOf(child, a, b);
        if (found != 0) return found;
    }
    return 0;
}

} // namespace

bool WidgetContainer::IsBehind(const Widget* a, const Widget* b) const
{
    // True only when a comes before b in depth-first list order, which is drawn first; false when
    // b comes first or neither is found.
    return FindFirstOf(this, a, b) == 1;
}

void WidgetContainer::MarkEverythingDirty()
{
    MarkDirty();
    for (Widget* child : children)
    {
        // Setting dirty before the recursive call makes the child's own MarkDirty stop at this
        // container's early return, so no overlap cascade runs for each child.
        child->dirty = true;
        child->MarkEverythingDirty();
    }
}

bool WidgetContainer::Reorder(Widget* widget, int mode, Widget* reference)
{
    auto it = std::find(children.begin(), children.end(), widget);
    if (it == children.end()) return false;
    if (mode == REORDER_BEHIND || mode == REORDER_IN_FRONT_OF)
    {
        // These checks run before unlinking, so a reorder that fails leaves the list as it was.
        if (reference == widget || !HasWidget(reference)) return false;
    }
    // The reference is looked up again after unlinking, in the list without the widget;
    // InsertByZOrder may still move the widget away from it when their zOrders differ.
    UnlinkChild(it);
    switch (mode)
    {
    case REORDER_FRONT:
        InsertByZOrder(children.end(), widget);
        break;
    case REORDER_BACK:
        InsertByZOrder(children.begin(), widget);
        break;
    case REORDER_BEHIND:
        InsertByZOrder(std::find(children.begin(), children.end(), reference), widget);
        break;
    default:
        InsertByZOrder(std::next(std::find(children.begin(), children.end(), reference)), widget);
        break;
    }
    widget->OnZOrderChanged();
    return true;
}

void WidgetContainer::BringToFront(Widget* widget)
{
    Reorder(widget, REORDER_FRONT, nullptr);
}

void WidgetContainer::BringToBack(Widget* widget)
{
    Reorder(widget, REORDER_BACK, nullptr);
}

void WidgetContainer::MoveBehind(Widget* widget, Widget* reference)
{
    Reorder(widget, REORDER_BEHIND, reference);
}

void WidgetContainer::MoveInFrontOf(Widget* widget, Widget* reference)
{
    Reorder(widget, REORDER_IN_FRONT_OF, reference);
}

Point WidgetContainer::GetAbsolutePosition() const
{
    // Sums offsets up the parent chain: a widget at (5, 5) in a container at (100, 50) is at (105,
    // 55).
    if (parent == nullptr) return Point(x, y);
    Point p = parent->GetAbsolutePosition();
    return Point(p.mX + x, p.mY + y);
}

void WidgetContainer::MarkDirty(Widget* child)
{
    // An already dirty child ends the cascade here, which also keeps two overlapping siblings from
    // marking each other without end.
    if (child->dirty) return;
    MarkDirty();
    child->dirty = true;
    // Inside a nested container only the chain up to the root is marked; overlap tests run only
    // among the root's children.
    if (parent != nullptr) return;
    // Top level: what overlaps the child must be redrawn with it.
    if (child->seeThrough)
    {
        MarkDirtyDeep(child);
        return;
    }
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    // Only siblings later in the list, drawn over the child, are marked, each through this same
    // method.
    for (++it; it != children.end(); ++it)
    {
        Widget* sibling = *it;
        if (sibling->visible && Overlaps(child, sibling)) MarkDirty(sibling);
    }
}

bool WidgetContainer::Overlaps(const Widget* below, const Widget* above)
{
    // A widget drawn by region paints the whole screen, whatever its own rectangle: everything in front of it lies
    // on what it redraws.
    return below->drawsByRegion || above->Intersects(below);
}

void WidgetContainer::MarkDirty()
{
    // Marks climb to the root, which alone records them in dirty and dirtyMarks.
    if (parent != nullptr)
        parent->MarkDirty(static_cast<Widget*>(this));
    else
    {
        dirty = true;
        ++dirtyMarks;
    }
}

void WidgetContainer::MarkDirtyDeep(Widget* child)
{
    MarkDirtyDeep();
    child->dirty = true;
    if (parent != nullptr) return;
    auto self = std::find(children.begin(), children.end(), child);
    if (self == children.end()) return;

    // The part of the child that lies on this container, and its two corner pixels.
    Rect visiblePart = child->GetRect().Intersection(Rect(0, 0, width, height));
    bool hasVisiblePart = !visiblePart.IsEmpty();
    int left = visiblePart.mX;
    int top = visiblePart.mY;
    int right = visiblePart.mX + visiblePart.mWidth - 1;
    int bottom = visiblePart.mY + visiblePart.mHeight - 1;

    // Behind it, down to the first opaque sibling that covers it whole.
    for (auto it = self; it != children.begin();)
    {
        --it;
        Widget* sibling = *it;
        if (!sibling->visible) continue;
        // The walk stops at a sibling that repaints everything, or at an opaque one containing
        // both corners of the child's visible part, and marks it, since nothing further back can
        // show through; with no visible part the cover test is skipped and the walk goes on.
        if (sibling->drawsByRegion || (hasVisiblePart && !sibling->seeThrough && !sibling->translucent &&
                                       sibling->Contains(left, top) && sibling->Contains(right, bottom)))
        {
            MarkDirty(sibling);
            break;
        }
        // Siblings that only partly overlap are marked and the walk continues behind them.
        if (sibling->Intersects(child)) MarkDirty(sibling);
    }
    // In front of it.
    for (auto it = self; it != children.end(); ++it)
    {
        Widget* sibling = *it;
        if (sibling->visible && Overlaps(child, sibling)) MarkDirty(sibling);
    }
}

void WidgetContainer::MarkDirtyDeep()
{
    if (parent != nullptr)
        parent->MarkDirtyDeep(static_cast<Widget*>(this));
    else
    {
        dirty = true;
        ++dirtyMarks;
    }
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    for (Widget* child : children)
    {
        // Each child gets the manager before its own AddedToManager runs, so it can pass it
        // further down; this container is marked once per child.
        child->widgetManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    for (Widget* child : children)
    {
        // Children taken out already (a removal detaches the subtree first) are not told twice.
        if (child->widgetManager == nullptr) continue;
        manager->DisableWidget(child);
        child->RemovedFromManager(manager);
        child->widgetManager = nullptr;
    }
    // A popup that is this container is cleared from the manager as it leaves.
    if (manager->popupWidget == this) manager->popupWidget = nullptr;
}

void WidgetContainer::Update()
{
    ++updateCount;
}

void WidgetContainer::UpdateAll(ModalFlags& modalFlags)
{
    // The scope applies this container's flag change to the flags seen by it and its children.
    ModalFlagsScope scope(modalFlags, flagChange);
    WidgetFlags flags = modalFlags.GetFlags();
    if (flags & WIDGETFLAGS_MARK_DIRTY) MarkDirty();
    WidgetManager* manager = widgetManager;
    if (manager == nullptr) return;
    // The manager's update count makes Update run at most once per manager update, even if
    // UpdateAll reaches this container twice.
    if ((flags & WIDGETFLAGS_UPDATE) && lastUpdateSeen != manager->updateCount)
    {
        lastUpdateSeen = manager->updateCount;
        Update();
    }
    updateIterator = children.begin();
    while (updateIterator != children.end())
    {
        updateIteratorModified = false;
        Widget* child = *updateIterator;
        // The base modal widget and every child after it are traversed with isOver set.
        if (child == manager->baseModalWidget) modalFlags.isOver = true;
        child->UpdateAll(modalFlags);
        // After UnlinkChild has removed the current child, the iterator already points at the next
        // one.
        if (!updateIteratorModified) ++updateIterator;
    }
    updateIteratorModified = false;
    // Back at end, so UnlinkChild treats no child as the one being visited.
    updateIterator = children.end();
}

void WidgetContainer::UpdateSmooth(float fraction)
{
    (void)fraction;
}

void WidgetContainer::UpdateSmoothAll(ModalFlags& modalFlags, float fraction)
{
    ModalFlagsScope scope(modalFlags, flagChange);
    if (modalFlags.GetFlags() & WIDGETFLAGS_UPDATE) UpdateSmooth(fraction);
    const Widget* baseModal = widgetManager != nullptr ? widgetManager->baseModalWidget : nullptr;
    updateIterator = children.begin();
    while (updateIterator != children.end())
    {
        updateIteratorModified = false;
        Widget* child = *updateIterator;
        if (child == baseModal) modalFlags.isOver = true;
        child->UpdateSmoothAll(modalFlags, fraction);
        if (!updateIteratorModified) ++updateIterator;
    }
    updateIteratorModified = false;
    updateIterator = children.end();
}

void WidgetContainer::Draw(Graphics* g)
{
    (void)g;
}

void WidgetContainer::DrawAll(ModalFlags& modalFlags, Graphics* g)
{
    WidgetManager* manager = widgetManager;
    // Queued overlays below this container's priority are drawn first, so it paints over them.
    if (manager != nullptr && manager->lowestOverlayPriority < priority) manager->DrawQueuedOverlays(priority);

    ModalFlagsScope scope(modalFlags, flagChange);
    WidgetFlags flags = modalFlags.GetFlags();
    if (clips && (flags & WIDGETFLAGS_CLIP)) g->ClipRect(0, 0, width, height);

    if (children.empty())
    {
        // A leaf draws without pushing and popping the graphics state, which only shields the
        // children from what Draw changes.
        if (flags & WIDGETFLAGS_DRAW) Draw(g);
        return;
    }
    if (flags & WIDGETFLAGS_DRAW)
    {
        g->PushState();
        Draw(g);
        g->PopState();
    }
    const Widget* baseModal = manager != nullptr ? manager->baseModalWidget : nullptr;
    for (Widget* child : children)
    {
        if (!child->visible) continue;
        if (child == baseModal) modalFlags.isOver = true;
        // Each child draws on its own copy of the graphics, translated to its position, so offsets
        // do not build up across siblings; its dirty flag is cleared once it is drawn.
        Graphics childGraphics(*g);
        childGraphics.Translate(child->x, child->y);
        child->DrawAll(modalFlags, &childGraphics);
        child->dirty = false;
    }
}

void WidgetContainer::NotifyTree()
{
    OnNotifyTree();
    for (Widget* child : children) child->NotifyTree();
}

void WidgetContainer::OnNotifyTree() {}

Widget* WidgetContainer::GetWidgetAtHelper(int px, int py, WidgetFlags flags, int* localX, int* localY)
{
    WidgetFlags ownFlags = flagChange.Apply(flags);
    const Widget* baseModal = widgetManager != nullptr ? widgetManager->baseModalWidget : nullptr;
    bool behindModal = false;
    // Walks children from front to back and asks each child's subtree before the child itself, so
    // the frontmost and deepest widget under the point wins.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        Widget* child = *it;
        WidgetFlags childFlags = child->flagChange.Apply(ownFlags);
        // Children behind the base modal widget get the manager's below-modal flag change, which
        // can take away their mouse input.
        if (behindModal && widgetManager != nullptr) childFlags = widgetManager->belowModalFlagChange.Apply(childFlags);
        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->visible)
        {
            int childX = px - child->x;
            int childY = py - child->y;
            Widget* hit = child->GetWidgetAtHelper(childX, childY, childFlags, localX, localY);
            if (hit != nullptr) return hit;
            // The inset rectangle is tested in this container's coordinates and HitTest in the
            // child's own; the hit's local coordinates are returned through localX and localY.
            if (child->mouseVisible && child->GetInsetRect().Contains(px, py) && child->HitTest(childX, childY))
            {
                *localX = childX;
                *localY = childY;
                return child;
            }
        }
        if (child == baseModal) behindModal = true;
    }
    return nullptr;
}

} // namespace Zest
