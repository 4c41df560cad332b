/*
 * Moves one cursor through the text, taking the comma before the number, so fields must be asked
 * for in line order and reading must stop at the first failure, when the comma may already be
 * consumed.
 */
#include "header_fields.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

// Fields after the first are preceded by a comma, with no blank before it.
bool HeaderFields::separator() {
  if (m_first) return m_first = false, true;
  if (*m_at != ',') return false;
  m_at++;
  return true;
}

bool HeaderFields::integer(int *out) {
  if (!separator()) return false;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  const long value = std::strtol(m_at, &end, 10);
  if (end == m_at || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  m_at = end;
  *out = int(value);
  return true;
}

bool HeaderFields::real(double *out) {
  if (!separator()) return false;
  char *end = nullptr;
  const double value = std::strtod(m_at, &end);
  if (end == m_at || !std::isfinite(value)) return false;
  m_at = end;
  *out = value;
  return true;
}

bool HeaderFields::real(float *out) {
  double value;
  // A value such as 1e300 is finite as a double but not as a float.
  if (!real(&value) || !std::isfinite(float(value))) return false;
  *out = float(value);
  return true;
}
