// The maker's banner: logo, title, address, product line, the grey rule, the
// sweep of 27 red boxes with their rising blips, the example line, and last
// the pictograms.
#pragma once

#include "banner/pictograms.h"
#include "console/console.h"

namespace velm {

class Banner {
 public:
  Banner(Console& console, Pictograms& pictograms) : console_(console), pictograms_(pictograms) {}

  // Expects the 640 x 350 mode with the text colour that the logo is to
  // have (15). Leaves the text colour 12 and the cursor on row 25 behind the
  // example line.
  void ShowBanner();

 private:
  void SweepBoxes();

  Console& console_;
  Pictograms& pictograms_;
};

}  // namespace velm
