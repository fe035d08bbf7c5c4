// The maker's banner: logo, title, address, product line, the grey rule, the
// sweep of 27 red boxes with their rising blips, the example line, and last
// the pictograms.
#pragma once

#include "banner/pictograms.h"
#include "console/console.h"

namespace velm {

class Banner {
 public:
  Banner(Console& console, Pictograms& pictograms)
      : console_(console), pictograms_(pictograms) {}

  void ShowBanner();

 private:
  Console& console_;
  Pictograms& pictograms_;
};

}  // namespace velm
