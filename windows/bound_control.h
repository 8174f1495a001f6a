// A widget bound to one field of a window's view, and the one loop that
// redraws such widgets: each only when its field differs from what it
// last drew.
#pragma once

#include <optional>
#include <vector>

template <typename Widget, typename View, typename Value>
struct BoundControl {
  Widget* widget;
  Value View::*view;
  std::optional<Value> drawn;  // empty until first drawn
};

// `show(widget, now, before)` draws one field; `before` is null the first
// time. With `onlyUndrawn`, widgets drawn once are left as they are.
template <typename Widget, typename View, typename Value, typename Show>
void RedrawBound(std::vector<BoundControl<Widget, View, Value>>& bound, const View& view, Show show,
                 bool onlyUndrawn = false) {
  for (auto& b : bound) {
    if (onlyUndrawn && b.drawn) continue;
    const Value& now = view.*(b.view);
    if (b.drawn && *b.drawn == now) continue;
    show(b.widget, now, b.drawn ? &*b.drawn : nullptr);
    b.drawn = now;
  }
}
