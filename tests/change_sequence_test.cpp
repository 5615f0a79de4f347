#include "conversion/change_sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conversion/link_schemes.h"
#include "tests/counting_new.h"

namespace tarvik {
namespace {

using F = ConverterField;

// Five fields over plain strings that behave as edit controls do: a write
// reports the change synchronously, so the sequence is re-entered from inside
// its own writes.
class FakeFields : public FieldAccess {
 public:
  std::string ReadField(F field) override {
    reads.push_back(field);
    return text[field];
  }

  void WriteField(F field, const std::string& new_text) override {
    writes.push_back(field);
    text[field] = new_text;
    if (g_updating == 0) ++entered_while_idle;
    RunChangeSequence(*this, field);
  }

  // What a user does: change the text of one field, which then notifies.
  void Type(F field, const std::string& new_text) {
    text[field] = new_text;
    reads.clear();
    writes.clear();
    RunChangeSequence(*this, field);
  }

  std::map<F, std::string> text;
  std::vector<F> reads;
  std::vector<F> writes;
  int entered_while_idle = 0;
};

class ChangeSequence : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(g_updating, 0); }
  FakeFields fields;
};

TEST_F(ChangeSequence, WritesEachOtherFieldOnceInDialogOrder) {
  const struct {
    F source;
    std::vector<F> writes;
  } cases[] = {
      {F::Plain, {F::Thunder, F::FlashGet, F::Qqdl, F::RayFile}},
      {F::Thunder, {F::Plain, F::FlashGet, F::Qqdl, F::RayFile}},
      {F::FlashGet, {F::Plain, F::Thunder, F::Qqdl, F::RayFile}},
      {F::Qqdl, {F::Plain, F::Thunder, F::FlashGet, F::RayFile}},
      {F::RayFile, {F::Plain, F::Thunder, F::FlashGet, F::Qqdl}},
  };
  for (const auto& c : cases) {
    fields.Type(c.source, BuildLink(c.source, "http://a.b/c"));
    EXPECT_EQ(fields.writes, c.writes);
    EXPECT_EQ(fields.reads, std::vector<F>{c.source});
    EXPECT_EQ(fields.entered_while_idle, 0);
    for (const F field : kAllFields)
      EXPECT_EQ(fields.text[field], BuildLink(field, "http://a.b/c"));
  }
}

TEST_F(ChangeSequence, PastedThunderLinkFillsTheOtherForms) {
  fields.Type(F::Thunder, "thunder://QUFodHRwOi8vYS5iL2NaWg==");
  EXPECT_EQ(fields.text[F::Plain], "http://a.b/c");
  EXPECT_EQ(fields.text[F::Thunder], "thunder://QUFodHRwOi8vYS5iL2NaWg==");
  EXPECT_EQ(fields.text[F::FlashGet], "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=");
  EXPECT_EQ(fields.text[F::Qqdl], "qqdl://aHR0cDovL2EuYi9j");
  EXPECT_EQ(fields.text[F::RayFile], "fs2you://YS5iL2M=");
}

TEST_F(ChangeSequence, SourceKeepsWhatWasTyped) {
  const std::string with_tail = "flashget://W0ZMQVNIR0VUXWh0dHA6Ly9hLmIvY1tGTEFTSEdFVF0=&123";
  fields.Type(F::FlashGet, with_tail);
  EXPECT_EQ(fields.text[F::FlashGet], with_tail);
  EXPECT_EQ(fields.text[F::Plain], "http://a.b/c");

  fields.Type(F::Thunder, "THUNDER://QUFodHRwOi8vYS5iL2NaWg== ");
  EXPECT_EQ(fields.text[F::Thunder], "THUNDER://QUFodHRwOi8vYS5iL2NaWg== ");
  EXPECT_EQ(fields.text[F::Qqdl], "qqdl://aHR0cDovL2EuYi9j");
}

TEST_F(ChangeSequence, EmptiedFieldsStillWriteEveryOtherField) {
  fields.Type(F::Plain, "");
  EXPECT_EQ(fields.text[F::Thunder], "thunder://QUFaWg==");
  EXPECT_EQ(fields.text[F::FlashGet], "flashget://W0ZMQVNIR0VUXVtGTEFTSEdFVF0=");
  EXPECT_EQ(fields.text[F::Qqdl], "qqdl://");
  EXPECT_EQ(fields.text[F::RayFile], "fs2you://");

  fields.Type(F::RayFile, "");
  EXPECT_EQ(fields.writes.size(), 4u);
  EXPECT_EQ(fields.text[F::Plain], "http://");
}

TEST_F(ChangeSequence, LongAddressIsKeptWhole) {
  const std::string plain = "http://" + std::string(100'000, 'x');
  fields.Type(F::Plain, plain);
  fields.Type(F::FlashGet, fields.text[F::FlashGet]);
  EXPECT_EQ(fields.text[F::Plain], plain);
  fields.Type(F::RayFile, fields.text[F::RayFile]);
  EXPECT_EQ(fields.text[F::Plain], plain);
}

TEST_F(ChangeSequence, AllocatesNothingOnceWarmedUp) {
  // One decode and three encodes of a 100-byte address from each field. The
  // fake fields allocate nothing once warmed up either, except ReadField's
  // copy of the source's text, which it returns as a string.
  const std::string plain = "http://example.com/" + std::string(81, 'f');
  for (const F source : kAllFields) {
    const std::string text = BuildLink(source, plain);
    fields.Type(source, text);
    const size_t before = testing::g_allocations;
    fields.Type(source, text);
    const size_t read_copy = text.size() > std::string().capacity() ? 1 : 0;
    EXPECT_EQ(testing::g_allocations - before, read_copy) << "source " << static_cast<int>(source);
    EXPECT_EQ(fields.text[F::Plain], plain);
  }
}

TEST_F(ChangeSequence, DoesNothingWhileAnotherSequenceIsAtWork) {
  g_updating = 1;
  fields.Type(F::Plain, "http://a.b/c");
  EXPECT_TRUE(fields.reads.empty());
  EXPECT_TRUE(fields.writes.empty());
  EXPECT_EQ(g_updating, 1);
  g_updating = 0;
}

TEST_F(ChangeSequence, FlagIsClearedWhenAWriteThrows) {
  struct ThrowingFields : FakeFields {
    void WriteField(F, const std::string&) override { throw std::runtime_error("no room"); }
  } throwing;
  throwing.text[F::Plain] = "http://a.b/c";
  EXPECT_THROW(RunChangeSequence(throwing, F::Plain), std::runtime_error);
  EXPECT_EQ(g_updating, 0);
}

}  // namespace
}  // namespace tarvik
