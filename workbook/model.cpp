// Placeholder until the workbook layer lands.
#include "model.hpp"
