/*
 * Exercises the pb module against a schema and a message produced by protoc. The fixture loads
 * both files into its own VM and registers the schema, so the test scripts can name corva.test and
 * legacy types at once. The scripts then decode, encode and query, and switch behaviour with
 * pb.option, which stays in force for the calls that follow; the order of lines in a script
 * therefore matters. Unknown types, bad bytes and values that do not fit raise, so they are
 * checked through pcall, while pb.load reports a bad schema through its return values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "modules_vm.h"

namespace corva::test {
namespace {

std::string ReadFixture(const char* name) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // not an error.
    std::ifstream in(std::string(CORVA_FIXTURES) + "/lua/modules/" + name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// schema.pb and person.bin come from protoc (see generate.sh beside them).
class PbModule : public ::testing::Test {
  protected:
    void SetUp() override {
        schema = ReadFixture("schema.pb");
        // Stops here on a missing fixture, because pb.load accepts an empty schema and the tests
        // would fail later with misleading messages.
        ASSERT_FALSE(schema.empty());
        vm.SetString("schema", schema);
        vm.SetString("person_bin", ReadFixture("person.bin"));
        // On success the second result of pb.load is the position reached, so it must equal the
        // length of the schema.
        ASSERT_TRUE(vm.Run(R"(
            pb = require 'pb'
            local ok, n = pb.load(schema)
            assert(ok == true and n == #schema, tostring(n))
        )"));
    }
    std::string schema;
    ModuleVm vm;
};

TEST_F(PbModule, DecodesWhatProtocEncoded) {
    // 2^53 + 1 and 2^64 - 1 do not fit a double, so as plain numbers they come back as 2^53 and
    // 2^64. With int64_as_string they are strings with a leading '#' and all their digits, which
    // encode accepts again; without that the bytes could not match. Type names work with and
    // without the leading dot.
    EXPECT_TRUE(vm.Run(R"(
        local p = assert(pb.decode('corva.test.Person', person_bin))
        assert(p.name == 'Ada' and p.age == 36 and p.kind == 'KIND_VILLAIN')
        assert(#p.phones == 2 and p.phones[1].number == '555-1234' and p.phones[1].kind == 'KIND_HERO')
        assert(p.phones[2].kind == 'KIND_UNKNOWN')
        assert(p.blob == '\0\1\255' and p.ratio == 0.25 and p.weight == 1.5 and p.flag == true)
        assert(p.email == 'ada@example.org' and p.phone_number == nil)
        assert(p.delta == -5 and p.stamp == 1234567890123)
        assert(p.levels[3] == 300 and #p.levels == 3)
        assert(p.big == 2^53 and p.ubig == 2^64)
        assert(p.friend == nil)
        -- The same table encodes back to protoc's bytes.
        pb.option 'int64_as_string'
        p = pb.decode('.corva.test.Person', person_bin)
        assert(p.big == '#9007199254740993' and p.ubig == '#18446744073709551615', p.big)
        assert(pb.encode('corva.test.Person', p) == person_bin)
    )"));
}

TEST_F(PbModule, RoundTripsMapsEnumsAndNestedMessages) {
    // An enum may be given by number and comes back by name until enum_as_value is set. The hex
    // form is two's complement: -(2^53 + 1) is 2^64 - 2^53 - 1, or 0xffdfffffffffffff. As a number
    // it rounds to -2^53. A map entry with value 0 must survive, unlike a field whose zero only
    // means that it was not set. Setting phone_number leaves email nil.
    EXPECT_TRUE(vm.Run(R"(
        local bytes = pb.encode('corva.test.Person', {
            name = 'Bo', kind = 2, scores = {gold = 3, silver = 0}, phone_number = 42,
            friend = {name = 'Cy', friend = {age = 9}}, big = '#-9007199254740993',
            ubig = '#0xffffffffffffffff', levels = {1, 2}, flag = false,
        })
        local p = pb.decode('corva.test.Person', bytes)
        assert(p.kind == 'KIND_VILLAIN' and p.scores.gold == 3 and p.scores.silver == 0)
        assert(p.phone_number == 42 and p.email == nil)
        assert(p.friend.name == 'Cy' and p.friend.friend.age == 9 and p.friend.friend.name == '')
        assert(p.flag == false and p.levels[2] == 2)
        pb.option 'enum_as_value'
        pb.option 'int64_as_hexstring'
        p = pb.decode('corva.test.Person', bytes)
        assert(p.kind == 2 and p.big == '#0xffdfffffffffffff' and p.ubig == '#0xffffffffffffffff', p.big)
        assert(pb.decode('corva.test.Person', pb.encode('corva.test.Person', p)).big == p.big)
        pb.option 'int64_as_number'
        assert(pb.decode('corva.test.Person', bytes).big == -9007199254740992)
    )"));
}

TEST_F(PbModule, UnknownTypesRaise) {
    // Calls that need the type raise when it is unknown, whereas the lookups pb.type, pb.field and
    // pb.enum return nil. The error text is matched literally, so a change of wording has to be
    // made here too.
    EXPECT_TRUE(vm.Run(R"(
        local ok, e = pcall(pb.encode, 'corva.test.Nobody', {})
        assert(not ok and e:find("type 'corva.test.Nobody' does not exists"), e)
        ok, e = pcall(pb.decode, '.nope', '')
        assert(not ok and e:find('does not exists'), e)
        assert(not pcall(pb.fields, 'nope'))
        assert(not pcall(pb.defaults, 'nope'))
        assert(pb.type('nope') == nil and pb.field('nope', 'x') == nil)
        assert(pb.field('corva.test.Person', 'nope') == nil and pb.enum('nope', 1) == nil)
        assert(not pcall(pb.option, 'make_it_fast'))
    )"));
}

TEST_F(PbModule, BadBytesRaise) {
    // The plain flag of find is needed because the dots in the type name are pattern characters. A
    // prefix that ends between two fields is a valid shorter message, which is why only more than
    // half must be rejected. A failed decode leaves what was in the given table. The varint helper
    // writes 7 bits at a time, low ones first: 300 becomes the bytes 172 and 2. The deep message
    // is built from the inside out, since each level is preceded by the length of what it holds.
    EXPECT_TRUE(vm.Run(R"(
        local ok, e = pcall(pb.decode, 'corva.test.Person', string.sub(person_bin, 1, 20))
        assert(not ok and e:find('corva.test.Person', 1, true) and e:find('malformed or truncated', 1, true), e)
        -- No prefix of a valid message crashes; most are rejected.
        local rejected = 0
        for i = 0, #person_bin - 1 do
            local good, t = pcall(pb.decode, 'corva.test.Person', person_bin:sub(1, i))
            if not good then rejected = rejected + 1 else assert(type(t) == 'table') end
        end
        assert(rejected > #person_bin / 2, rejected)
        local filled = {kept = 1}
        assert(not pcall(pb.decode, 'corva.test.Person', '\255\255\255\255\255\255\255\255\255\255\1', filled))
        assert(filled.kept == 1)
        assert(not pcall(pb.decode, 'corva.test.Person', '\10\200'))
        -- Nesting beyond the parser's limit is refused, not recursed into.
        local function varint(n)
            local s = ''
            while n >= 128 do s = s .. string.char(n % 128 + 128); n = math.floor(n / 128) end
            return s .. string.char(n)
        end
        local deep = ''
        for i = 1, 200 do deep = '\130\1' .. varint(#deep) .. deep end
        assert(not pcall(pb.decode, 'corva.test.Person', deep))
    )"));
}

TEST_F(PbModule, ValuesThatDoNotFitRaise) {
    struct Case {
        const char* table;
        const char* message;
    };
    // The messages are searched as substrings, so some cases give only the telling part. A bad map
    // value is reported against the entry type, here ScoresEntry and its field 'value'. The table
    // that contains itself is stopped by the depth limit of 100.
    const Case cases[] = {
        {"{age = 'abc'}",
         "bad value for field 'age' of '.corva.test.Person' (integer expected, got string)"},
        {"{age = 2^40}", "value out of range for field 'age' of '.corva.test.Person'"},
        {"{age = 1.5}", "(integer expected, got number)"},
        {"{ubig = -1}", "value out of range for field 'ubig'"},
        {"{name = {}}", "(string expected, got table)"},
        {"{kind = 'KIND_NOBODY'}", "unknown enum value 'KIND_NOBODY'"},
        {"{phones = 3}", "(table expected, got number)"},
        {"{phones = {5}}", "field 'phones' of '.corva.test.Person' (table expected, got number)"},
        {"{flag = 'yes'}", "(boolean expected, got string)"},
        {"{ratio = 'x'}", "(number expected, got string)"},
        {"{scores = {gold = 'x'}}", "field 'value' of '.corva.test.Person.ScoresEntry'"},
        {"(function() local t = {}; t.friend = t; return t end)()",
         "nesting deeper than 100 levels"},
    };
    for (const Case& c : cases) {
        // The second result of pcall is the error text. If encoding succeeded by mistake, it would
        // be the encoded bytes, and the search below would fail.
        std::string message =
            vm.Eval(std::string("return select(2, pcall(pb.encode, 'corva.test.Person', ") +
                    c.table + "))");
        EXPECT_NE(message.find(c.message), std::string::npos) << c.table << ": " << message;
    }
    EXPECT_FALSE(vm.Run("pb.encode('corva.test.Person', 5)"));
}

TEST_F(PbModule, DefaultValues) {
    // The field id of legacy.Item has the default 7, so encoding 7 writes nothing and decoding
    // gives nil, while 8 is written. With encode_default_values the 7 is written as well. Under
    // use_default_metatable the table stays without id and reading it falls through to the table
    // from pb.defaults, hence the rawget. A table passed to pb.defaults replaces those defaults,
    // and an explicit nil brings back the ones from the schema. Decoding into a given table
    // returns that table and keeps its other entries.
    EXPECT_TRUE(vm.Run(R"(
        -- proto3 messages carry their zero values, proto2 ones only what was set.
        local p = pb.decode('corva.test.Person', '')
        assert(p.name == '' and p.age == 0 and p.kind == 'KIND_UNKNOWN' and p.flag == false)
        assert(p.phones == nil and p.friend == nil and p.email == nil)
        local item = pb.decode('legacy.Item', '')
        assert(next(item) == nil)
        assert(pb.decode('legacy.Item', pb.encode('legacy.Item', {must = 0, id = 7})).id == nil)
        assert(pb.decode('legacy.Item', pb.encode('legacy.Item', {id = 8})).id == 8)
        pb.option 'use_default_values'
        item = pb.decode('legacy.Item', '')
        assert(item.id == 7 and item.label == 'none' and item.must == 0)
        pb.option 'no_default_values'
        assert(next(pb.decode('corva.test.Person', '')) == nil)
        pb.option 'decode_default_array'
        pb.option 'decode_default_message'
        p = pb.decode('corva.test.Person', '')
        assert(type(p.phones) == 'table' and #p.phones == 0 and p.friend.name == nil)
        pb.option 'no_decode_default_array'
        pb.option 'no_decode_default_message'
        pb.option 'encode_default_values'
        assert(pb.decode('legacy.Item', pb.encode('legacy.Item', {id = 7})).id == 7)
        pb.option 'use_default_metatable'
        item = pb.decode('legacy.Item', '\24\1')
        assert(rawget(item, 'id') == nil and item.id == 7 and item.must == 1)
        assert(getmetatable(item) == pb.defaults('legacy.Item'))
        local d = pb.defaults('legacy.Item')
        assert(d.id == 7 and d.label == 'none')
        pb.defaults('legacy.Item', {id = 99})
        assert(pb.defaults('legacy.Item').id == 99)
        pb.defaults('legacy.Item', nil)
        assert(pb.defaults('legacy.Item').id == 7)
        -- The table to fill may be given.
        pb.option 'auto_default_values'
        local into = {extra = true}
        assert(pb.decode('legacy.Item', '\8\3', into) == into and into.id == 3 and into.extra)
    )"));
}

TEST_F(PbModule, TypeInformation) {
    // The results of pb.field are name, number, type, default, label, and for a oneof member also
    // the oneof's name and index. For a message field the type is its full name with the leading
    // dot. The types are collected in a table and the field numbers added up, so neither check
    // depends on the order of iteration.
    EXPECT_TRUE(vm.Run(R"(
        local name, base, kind = pb.type('corva.test.Person')
        assert(name == '.corva.test.Person' and base == 'Person' and kind == 'message')
        assert(select(3, pb.type('.corva.test.Kind')) == 'enum')
        assert(select(3, pb.type('corva.test.Person.ScoresEntry')) == 'map')
        local all = {}
        for n, b, k in pb.types() do all[n] = k end
        assert(all['.corva.test.Phone'] == 'message' and all['.legacy.Item'] == 'message')
        assert(all['.corva.test.Kind'] == 'enum')
        local fname, number, ftype, default, label = pb.field('legacy.Item', 'label')
        assert(fname == 'label' and number == 2 and ftype == 'string' and default == 'none' and label == 'optional')
        assert(select(5, pb.field('legacy.Item', 'packed_values')) == 'packed')
        assert(select(5, pb.field('corva.test.Person', 'phones')) == 'repeated')
        assert(select(3, pb.field('corva.test.Person', 'phones')) == '.corva.test.Phone')
        local _, _, _, _, _, oneof, index = pb.field('corva.test.Person', 'email')
        assert(oneof == 'contact' and index == 0)
        local count = 0
        for n, num in pb.fields('corva.test.Phone') do count = count + num end
        assert(count == 3)
        assert(pb.enum('corva.test.Kind', 'KIND_HERO') == 1)
        assert(pb.enum('corva.test.Kind', 2) == 'KIND_VILLAIN')
        assert(pb.enum('corva.test.Kind', 9) == nil and pb.enum('corva.test.Kind', 'X') == nil)
        assert(pb.tohex('\1\255\16') == '01 FF 10')
    )"));
}

TEST_F(PbModule, ClearAndReload) {
    // Clearing one type removes it from lookup by name, but Person still decodes its phones.
    // Loading the schema again brings the name back. Without an argument everything goes, so the
    // first call of the iterator from pb.types() already gives nil.
    EXPECT_TRUE(vm.Run(R"(
        pb.clear('corva.test.Phone')
        assert(pb.type('corva.test.Phone') == nil)
        assert(not pcall(pb.encode, 'corva.test.Phone', {}))
        -- Messages using it still work.
        assert(pb.decode('corva.test.Person', person_bin).phones[1].number == '555-1234')
        assert(pb.load(schema))
        assert(pb.type('corva.test.Phone'))
        pb.clear()
        assert(pb.types()() == nil and pb.type('corva.test.Person') == nil)
        assert(pb.load(schema))
        assert(pb.decode('corva.test.Person', person_bin).name == 'Ada')
    )"));
}

TEST_F(PbModule, BadSchemasAreRefusedAndKeepTheLoadedOnes) {
    // On failure the second result tells how far loading got: 0 when the first entry is bad,
    // #schema when only the appended bytes are. The dangling file is well formed, so only its
    // import can fail; its length 18 is two names of 7 bytes with 2 bytes in front of each, and
    // has to follow if the names change. After all three failures the earlier types must still
    // decode.
    EXPECT_TRUE(vm.Run(R"(
        local ok, at, message = pb.load('\10\200\1garbage')
        assert(ok == false and at == 0 and message, tostring(at))
        ok, at = pb.load(schema .. '\10\5\10\3x')
        assert(ok == false and at == #schema, tostring(at))
        -- A file whose import is missing does not build.
        local dangling = '\10\18\10\7a.proto\26\7b.proto'
        ok, at, message = pb.load(dangling)
        assert(ok == false and message:find('b.proto'), message)
        assert(pb.decode('corva.test.Person', person_bin).name == 'Ada')
        assert(pb.load('') == true)
    )"));
}

}  // namespace
}  // namespace corva::test
