#pragma once

namespace kov {

// Set while a view writes its controls from the test (or the editor moves a cursor itself): the
// cell and focus changes that causes are not the user's, so they commit nothing and select no
// panel. Scopes nest.
class RedrawGuard {
public:
    bool Active() const { return depth_ > 0; }
    class Scope {
    public:
        explicit Scope(RedrawGuard& guard) : guard_(guard) { ++guard_.depth_; }
        ~Scope() { --guard_.depth_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RedrawGuard& guard_;
    };

private:
    int depth_ = 0;
};

}  // namespace kov
