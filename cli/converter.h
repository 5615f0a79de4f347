#pragma once
// The conversion of one input of tarvik-cli: reads it with the reading layer
// and writes the requested form (or all five) as output lines. With
// --extract the inputs are the lines of free text, read as a batch
// (reading/batch.h): each distinct address found in it is written once, in
// the order first seen; a link that is incomplete or failed is told of and
// not written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/link_output.h"
#include "cli/options.h"
#include "cli/output.h"
#include "conversion/kept_storage.h"
#include "reading/charsets.h"
#include "reading/batch.h"
#include "reading/reader.h"
#include "reading/request.h"

namespace tarvik::cli {

// Where a converter that gives duplicates tells of each row it wrote.
class RowNotes {
 public:
  // `row` has been written: its output and messages are what came since the
  // last call; `failures` of them, as Convert counts them.
  virtual void Written(const reading::BatchRow& row, uint64_t failures) = 0;

 protected:
  ~RowNotes() = default;
};

class Converter final : private reading::BatchSink {
 public:
  // Keeps `options` by reference: it must outlive the converter, so a
  // temporary is refused. With `rows`, --extract writes the row of every
  // link and address found, duplicates too, and tells `rows` of each: a
  // converter that has converted the inputs before them settles which are
  // written (Take).
  Converter(const Options& options, reading::Charsets& charsets, RowNotes* rows = nullptr);
  Converter(const Options&& options, reading::Charsets& charsets,
            RowNotes* rows = nullptr) = delete;

  // Converts one input (an argument, or a line of input without its line
  // break), numbered `number`. Output lines go to `out`, each ending in "\n";
  // messages ("line N: warning: WHAT", "line N: REASON"), each ending in "\n",
  // go to `messages`. Returns the number of inputs that failed --strict; each
  // wrote one empty line. With --extract, also those of the links found that
  // were not written, and no line is written for them.
  uint64_t Convert(std::string_view input, long long number, Output& out, Output& messages);

  // The end of a source of inputs (an argument, a file): with --extract, a
  // link held back at the end of its last line is written now, so that no
  // link joins two sources. Returns as Convert.
  uint64_t Finish(Output& out, Output& messages);

  // With --extract: whether a link that may go on in the next input is held.
  bool holding() const { return batch_.holding(); }
  // With --extract, without `rows`: whether a row that a converter with
  // `rows` wrote, for the inputs after those this one has converted, is
  // written (reading::Batch::Take).
  bool Take(reading::RowState state, std::string_view address) {
    return batch_.Take(state, address);
  }

 private:
  void Row(reading::BatchRow& row) override;
  void WriteRow(reading::BatchRow& row);
  // Before `reading` is written: adds the warnings (or, under --strict, the
  // error) for the links written that cannot carry its address (with --to
  // all and --strict, keeps them in uncarried_ instead), and for --to aria2
  // names its file (name_).
  void Prepare(reading::Reading& reading);
  uint64_t ConvertOne(std::string_view input, long long number, Output& out, Output& messages);
  // Tells of the warnings of `reading`, and of its error where it has one.
  void Tell(const reading::Reading& reading, std::string_view input, long long number,
            Output& messages);
  // Tells why each link in uncarried_ is not written; returns 1 where one is
  // not, as a failed input, else 0.
  uint64_t TellUncarried(long long number, Output& messages);
  bool WriteEveryday(std::string_view input, Output& out);
  void WriteRequest(std::string_view address, Output& out);
  void Write(const reading::Reading& reading, Output& out);

  const Options& options_;
  reading::Charsets& charsets_;
  reading::ReadOptions read_options_;
  reading::Reader reader_;
  reading::Reading reading_;
  reading::Batch batch_;
  RowNotes* const rows_;
  // Where the rows of the batch go during a call, and how many failed.
  Output* out_ = nullptr;
  Output* messages_ = nullptr;
  uint64_t failures_ = 0;
  LinkWriter links_;
  std::string line_;
  // The name of the address written --to aria2.
  reading::FileName name_;
  // With --to all and --strict: the links that cannot carry the address,
  // whose lines stay empty.
  std::vector<ConverterField> uncarried_;
  // The one form that inputs are written as, when it is one of the five.
  const std::optional<ConverterField> to_field_;
  // Whether everyday links and addresses (reading/everyday.h) go straight to
  // what is written: one form other than RayFile (which cannot carry every
  // address), or a request, no charset to convert, no --extract.
  const bool short_way_;
  std::string room_;
  KeptStorageWatch kept_;
};

}  // namespace tarvik::cli
