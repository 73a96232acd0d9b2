/*
 * Tells text cells from figures by their kind.
 */
#include "column_table.h"

namespace talora {

bool isTextKind(CellKind kind) {
    // A kind not listed here counts as a figure.
    return kind == CellKind::Text || kind == CellKind::Moment || kind == CellKind::Calls;
}

} // namespace talora
