# Writes OUTPUT, a C++ source defining kEmbeddedChatFiles: one entry per file
# of INPUTS (its file name and its bytes). Run with cmake -P.
set(body "")
set(entries "")
set(index 0)
foreach(path IN LISTS INPUTS)
  get_filename_component(name ${path} NAME)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND body "const char kFile${index}[${size} + 1] = {${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", {kFile${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from chat/data by chat/embed_data.cmake; do not edit.
#include \"chat/chat_data.h\"

namespace tavro::chat {
namespace {
${body}}  // namespace

const EmbeddedFile kEmbeddedChatFiles[] = {
${entries}};
const size_t kEmbeddedChatFileCount = ${index};

}  // namespace tavro::chat
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
