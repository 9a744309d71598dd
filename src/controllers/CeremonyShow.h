#pragma once

namespace forvale {

// The forms of the full-screen overlay: the milestone celebration (with its whole hours), the session start,
// the quick start when Auto mode started the session, and the collapse ripple at the end.
class CeremonyShow {
public:
    enum class Kind {
        milestone,
        full,
        quick,
        collapse,
    };

    static constexpr CeremonyShow milestone(int hours) { return CeremonyShow(Kind::milestone, hours); }
    static constexpr CeremonyShow full() { return CeremonyShow(Kind::full, 0); }
    static constexpr CeremonyShow quick() { return CeremonyShow(Kind::quick, 0); }
    static constexpr CeremonyShow collapse() { return CeremonyShow(Kind::collapse, 0); }

    constexpr Kind kind() const { return m_kind; }
    constexpr int hours() const { return m_hours; } // whole hours of a milestone, else 0

    friend constexpr bool operator==(const CeremonyShow&, const CeremonyShow&) = default;

private:
    constexpr CeremonyShow(Kind kind, int hours)
        : m_kind(kind)
        , m_hours(hours)
    {
    }

    Kind m_kind;
    int m_hours;
};

} // namespace forvale
