// The numbers of a chart's REF and PLY lines, read field by field as the
// lines' "%d" and "%f" formats read them, but refusing what does not parse:
// a missing or malformed field, an integer beyond int, a value that is not
// a finite number.
#pragma once

class HeaderFields {
 public:
  explicit HeaderFields(const char *text) : m_at(text) {}
  bool integer(int *out);
  bool real(double *out);
  bool real(float *out);

 private:
  bool separator();

  const char *m_at;
  bool m_first = true;
};
