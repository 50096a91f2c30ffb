// phone_book.cpp: the callers and ports of the simulated answering machine.
#include "phone_book.h"

#include <array>

#include "calendar.h"

namespace amw::simulate {

// Supplies the fixed people and lines that the simulated calls draw on. Known callers and bare
// numbers are spans over static arrays, so they stay valid after the call. ports builds a fresh
// list, and data_port picks from such a list and returns a reference into it.
std::span<const known_caller> known_callers() {
  static constexpr std::array all{caller::anna,        caller::joerg,      caller::gaertner,
                                  caller::tom,         caller::aerztehaus, caller::oekostrom,
                                  caller::uebersetzer, caller::handy_max,  caller::praxis};
  return all;
}

std::span<const std::string_view> unknown_numbers() {
  static constexpr std::array<std::string_view, 6> all{
      "0221998877", "017698765432", "08912345", "004312345678", "0305550101", "0615188877"};
  return all;
}

std::vector<port> ports(int count) {
  static constexpr std::array<std::string_view, 4> names{"Privat", "B\x81ro", "Fax", "Allgemein"};
  std::vector<port> all;
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    all.push_back(
        {"49301234" + number_text(56 + index, 2),
         index < names.size() ? std::string(names[index]) : "Port " + number_text(index + 1),
         index != 3});
  }
  return all;
}

const port& data_port(const std::vector<port>& all) {
  for (const port& p : all)
    if (p.name == "Fax") return p;
  // With fewer than three ports there is no Fax; the list must hold at least one port.
  return all.back();
}

}  // namespace amw::simulate
