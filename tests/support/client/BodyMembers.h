#pragma once
// A request body as the list of its members in order, so that a test compares
// what the server receives member by member.
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace qv::test {

using Members = std::vector<std::pair<std::string, std::string>>;

// Every member of the body in order; arrays as their JSON text.
inline Members MembersOf(const nlohmann::ordered_json& body) {
    Members out;
    for (auto it = body.begin(); it != body.end(); ++it)
        out.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
    return out;
}

inline Members Join(Members a, const Members& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The envelope of operator 7 in account 1.
inline Members Envelope() { return {{"loginflag", "0"}, {"accountid", "1"}, {"opid", "7"}}; }

}  // namespace qv::test
