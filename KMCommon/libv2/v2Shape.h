// The planar map that owns paths. For now it carries only the flag that
// tells it to rebuild what it derives from its edges before the next query.
#pragma once

namespace v2 {

class Shape {
public:
    void SetUpdate(bool update) { m_update = update; }
    bool GetUpdate() const { return m_update; }

private:
    bool m_update = false;
};

}  // namespace v2
