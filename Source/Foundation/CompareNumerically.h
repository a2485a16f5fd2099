// Natural-order comparison of two texts: digit runs compare by their value, other
// characters as they are until the texts differ, then the rest caselessly. Pure;
// any thread.
#pragma once

#include <string>
#include <vector>

// −1, 0 or 1 as `a` sorts before, with or after `b` ("img9" < "img10", "a007" ==
// "a7"). Text that is not valid UTF-8 compares byte-wise.
int compareNumerically(const std::string& a, const std::string& b);

// Sorts names in natural order, caselessly ("Shoot 2", "shoot 9", "Shoot 10"); names
// equal so ("a7", "A007") in byte order. A consistent order whatever the names.
void SortNumerically(std::vector<std::string>& names);
