#include "conversion/change_sequence.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conversion/link_schemes.h"
#include "tests/counting_new.h"
#include "tests/worked_examples.h"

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

// A text typed into one field: the field keeps it as typed, every other field
// is written once, in dialog order, with its form of the text's address.
TEST_F(ChangeSequence, WritesEachOtherFieldOnceInDialogOrder) {
  using testing::Worked;
  const std::string example = Worked(F::Plain);
  const struct {
    F source;
    std::string text;
    std::string plain;
    std::vector<F> writes;
  } cases[] = {
      {F::Plain, example, example, {F::Thunder, F::FlashGet, F::Qqdl, F::RayFile}},
      {F::Thunder, Worked(F::Thunder), example, {F::Plain, F::FlashGet, F::Qqdl, F::RayFile}},
      {F::FlashGet, Worked(F::FlashGet), example, {F::Plain, F::Thunder, F::Qqdl, F::RayFile}},
      {F::Qqdl, Worked(F::Qqdl), example, {F::Plain, F::Thunder, F::FlashGet, F::RayFile}},
      {F::RayFile, Worked(F::RayFile), example, {F::Plain, F::Thunder, F::FlashGet, F::Qqdl}},
      // What parsing ignores stays in the source.
      {F::FlashGet,
       Worked(F::FlashGet) + "&123",
       example,
       {F::Plain, F::Thunder, F::Qqdl, F::RayFile}},
      {F::Thunder,
       "THUNDER://QUFodHRwOi8vYS5iL2NaWg== ",
       example,
       {F::Plain, F::FlashGet, F::Qqdl, F::RayFile}},
      // An emptied field still writes every other field.
      {F::Plain, "", "", {F::Thunder, F::FlashGet, F::Qqdl, F::RayFile}},
      {F::RayFile, "", "http://", {F::Plain, F::Thunder, F::FlashGet, F::Qqdl}},
  };
  for (const auto& c : cases) {
    fields.Type(c.source, c.text);
    EXPECT_EQ(fields.writes, c.writes) << c.text;
    EXPECT_EQ(fields.reads, std::vector<F>{c.source}) << c.text;
    EXPECT_EQ(fields.entered_while_idle, 0);
    for (const F field : kAllFields) {
      EXPECT_EQ(fields.text[field], field == c.source ? c.text : BuildLink(field, c.plain))
          << "field " << static_cast<int>(field) << " after \"" << c.text << "\"";
    }
  }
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

// Storage below the kept bound stays whatever the texts need: a change of a
// 300 KB address after an everyday one allocates nothing new.
TEST_F(ChangeSequence, KeepsStorageOfEverydaySizeAfterSmallerTexts) {
  const std::string large = "http://example.com/" + std::string(300'000, 'f');
  const std::string thunder = BuildLink(F::Thunder, large);
  fields.Type(F::Thunder, thunder);
  fields.Type(F::Thunder, BuildLink(F::Thunder, "http://a.b/c"));
  const size_t before = testing::g_allocations;
  fields.Type(F::Thunder, thunder);
  EXPECT_EQ(testing::g_allocations - before, 1u);  // ReadField's copy
  EXPECT_EQ(fields.text[F::Plain], large);
}

// After a big paste has been replaced by an everyday address, the sequence
// holds no more than it did before the paste.
TEST_F(ChangeSequence, GivesBackStorageFarLargerThanTheTextsNeed) {
  const auto held = [&] {
    // The fake fields' own strings would keep their storage too.
    for (auto& entry : fields.text)
      std::string(entry.second).swap(entry.second);
    return testing::g_live_bytes.load();
  };
  const std::string everyday = "http://example.com/a.zip";
  std::vector<std::string> big_links;
  for (const F source : kAllFields)
    big_links.push_back(BuildLink(source, "http://example.com/" + std::string(8 << 20, 'f')));
  fields.Type(F::Plain, everyday);
  const size_t before = held();
  for (const F source : kAllFields) {
    fields.Type(source, big_links[PositionOf(source)]);
    EXPECT_GT(held(), before + (8u << 20)) << "source " << static_cast<int>(source);
    fields.Type(source, BuildLink(source, everyday));
    EXPECT_LT(held(), before + (1u << 20)) << "source " << static_cast<int>(source);
    EXPECT_EQ(fields.text[F::Plain], everyday);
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
