/*
 * Turns script texts into weighted sequences kept in one registry per process, and lets animator
 * states write countdowns, random numbers and sequence values into parameters. A text is split and
 * parsed into items, Init deals each item tickets by weight, and drawing a ticket then picks an
 * item. The sequence behaviour keeps only a set id, an item key and a position, and looks the set
 * up again on each read, so replacing a set takes effect without rebinding. The behaviours hash
 * their parameter name on first use and cache the result.
 */
#include "client/units/random_sequence.h"

#include <charconv>
#include <stdexcept>

#include "engine/core/time.h"
#include "engine/math/random.h"

namespace corva {

namespace {
std::map<int, std::unique_ptr<RandomSequence>>& Sets() {
    static std::map<int, std::unique_ptr<RandomSequence>> sets;
    return sets;
}

// Yields one piece more than there are separators, so "1,5;" split at ';' gives "1,5" and an empty
// piece. The pieces are views into s, which must outlive them.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string_view::npos ? s.npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return out;
}

int ParseInt(std::string_view field, std::string_view text) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
    // The whole trimmed field has to be consumed: "7x" stops early, and a number too large for int
    // sets ec, so both throw. A leading minus is accepted, a leading plus is not.
    if (field.empty() || ec != std::errc() || end != field.data() + field.size())
        throw std::invalid_argument("RandomSequence: \"" + std::string(field) +
                                    "\" is not an integer in \"" + std::string(text) + "\"");
    return v;
}
}  // namespace

void RandomSequence::Init() {
    mapRandom.clear();
    int counter = 0;
    for (size_t i = 0; i < sequence.size(); ++i) {
        const int w = sequence[i].weight;
        // Weights 3 and 1 give tickets 0, 1, 2 to item 0 and ticket 3 to item 1. Tickets stay
        // gapless from 0, which GetRandomKey needs to draw by map size.
        for (int k = 0; k < w; ++k) mapRandom[counter + k] = static_cast<int>(i);
        if (w > 0) counter += w;
    }
}

int RandomSequence::GetRandomKey() const {
    if (mapRandom.empty()) return -1;
    // The upper bound is exclusive; a draw equal to the size would make at() throw.
    const int t = engine::Random::Range(0, static_cast<int>(mapRandom.size()));
    return mapRandom.at(t);
}

int RandomSequence::GetSequenceValue(int key, int index) const {
    if (key < 0 || key >= static_cast<int>(sequence.size())) return -1;
    const auto& values = sequence[static_cast<size_t>(key)].sequences;
    if (index < 0 || index >= static_cast<int>(values.size())) return -1;
    return values[static_cast<size_t>(index)];
}

void RandomSequenceManager::SetRandomSequence(int id, std::string_view strCfg) {
    // Parsed aside and committed whole, so a bad field leaves the set and its tickets intact.
    std::vector<RandomSequenceItem> items;
    for (std::string_view entry : Split(strCfg, ';')) {
        auto fields = Split(entry, ',');
        // Skips entries without a value, such as the empty piece after a trailing ';'. Skipped
        // entries take no index, so keys count only the items kept.
        if (fields.size() < 2) continue;
        RandomSequenceItem item;
        item.weight = ParseInt(fields[0], strCfg);
        for (size_t i = 1; i < fields.size(); ++i)
            item.sequences.push_back(ParseInt(fields[i], strCfg));
        items.push_back(std::move(item));
    }
    // Filled in place, so pointers handed out earlier by GetRandomSequence see the new items. Init
    // must follow the assignment, or old tickets could name items that are gone.
    RandomSequence* set = GetRandomSequence(id);
    set->sequence = std::move(items);
    set->Init();
}

RandomSequence* RandomSequenceManager::GetRandomSequence(int id) {
    auto& slot = Sets()[id];
    if (!slot) {
        slot = std::make_unique<RandomSequence>();
        slot->id = id;
    }
    return slot.get();
}

int RandomSequenceManager::GetRandomKey(int id) {
    return GetRandomSequence(id)->GetRandomKey();
}

int RandomSequenceManager::GetSequenceValue(int id, int key, int index) {
    return GetRandomSequence(id)->GetSequenceValue(key, index);
}

void RandomSequenceManager::Clear() {
    // Destroys the sets, so pointers obtained from GetRandomSequence dangle afterwards.
    Sets().clear();
}

int CountDownStateBehaviour::parameterId() {
    if (m_parameterId == -1) m_parameterId = engine::StringToHash(m_parameterName);
    return m_parameterId;
}

void CountDownStateBehaviour::OnStateUpdate(engine::Animator& animator,
                                            const engine::AnimatorStateInfo&, int) {
    const int id = parameterId();
    float v = animator.GetFloat(id) - engine::Time::deltaTime;
    // With frames of 0.25, a value of 0.5 goes to 0.25, then to -1 instead of 0, then to -1.25: it
    // keeps falling while the state updates.
    if (v == 0) v = -1;
    animator.SetFloat(id, v);
}

void RandomStateBehaviour::SetRange(int min, int max) {
    m_minValue = min;
    // Stored as an exclusive bound: SetRange(1, 3) keeps 1 and 4 and draws 1, 2 or 3.
    m_maxValue = max + 1;
}

void RandomStateBehaviour::SetRandomParam(std::string value) {
    m_parameterName = std::move(value);
    // Makes the next GetParameterId resolve both the hash and the type for the new name.
    m_parameterId = -1;
}

int RandomStateBehaviour::GetParameterId(engine::Animator& animator) {
    if (m_parameterId == -1) {
        m_parameterId = engine::StringToHash(m_parameterName);
        // Stays Int when the animator lists no parameter with this hash.
        m_parameterType = engine::AnimatorControllerParameterType::Int;
        for (const auto& p : animator.parameters())
            if (p.nameHash() == m_parameterId) m_parameterType = p.type;  // the last match wins
    }
    return m_parameterId;
}

void RandomStateBehaviour::Draw(engine::Animator& animator) {
    const float now = static_cast<float>(engine::Time::time);
    if (m_nextTime > now) return;
    // The interval starts even if the parameter turns out to be neither Float nor Int and nothing
    // is written.
    m_nextTime = now + m_intervalTime;
    // Must come before the type test below, since this call is what fills m_parameterType.
    const int id = GetParameterId(animator);
    using T = engine::AnimatorControllerParameterType;
    if (m_parameterType == T::Float) {
        animator.SetFloat(id, static_cast<float>(engine::Random::Range(m_minValue, m_maxValue)));
    } else if (m_parameterType == T::Int) {
        animator.SetInteger(id, engine::Random::Range(m_minValue, m_maxValue));
    }
}

void RandomStateBehaviour::OnStateEnter(engine::Animator& animator,
                                        const engine::AnimatorStateInfo&, int) {
    if (m_stateEventType == StateEventType::enter) Draw(animator);
}

void RandomStateBehaviour::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&,
                                       int) {
    if (m_stateEventType == StateEventType::exit) Draw(animator);
}

int RandomSequenceStateBehaviour::parameterId() {
    if (m_parameterId == -1) m_parameterId = engine::StringToHash(m_parameterName);
    return m_parameterId;
}

void RandomSequenceStateBehaviour::Start() {
    const int key = RandomSequenceManager::GetRandomKey(m_id);
    if (key < 0)
        throw std::out_of_range("RandomSequence " + std::to_string(m_id) + " has no item to pick");
    // Assigned only after the check, so a failed pick keeps the previous key and position.
    m_randomKey = key;
    m_index = 0;
}

int RandomSequenceStateBehaviour::GetParamValue() {
    RandomSequence* set = RandomSequenceManager::GetRandomSequence(m_id);
    // Every item gets a fair chance twice over before the lookup gives up.
    const int bound = 2 * static_cast<int>(set->sequence.size()) + 2;
    for (int attempt = 0; attempt < bound; ++attempt) {
        // A negative result means the item is used up, the key no longer fits a replaced set, or
        // the stored value is itself negative. Each case moves on to a new pick, so in "1,5,-1,7"
        // a run from the start yields 5 and never reaches 7. The pick is weighted and may land on
        // the same item again.
        const int v = set->GetSequenceValue(m_randomKey, m_index);
        ++m_index;
        if (v >= 0) return v;
        const int key = set->GetRandomKey();
        if (key < 0) return -1;
        m_randomKey = key;
        m_index = 0;
    }
    return -1;
}

void RandomSequenceStateBehaviour::OnStateEnter(engine::Animator& animator,
                                                const engine::AnimatorStateInfo&, int) {
    if (m_id < 0) return;
    const int v = GetParamValue();
    // Without a usable value the parameter keeps what it had.
    if (v >= 0) animator.SetInteger(parameterId(), v);
}

}  // namespace corva
