// A strict RFC 4180 reader for checking the files the wallet writes: every
// record ends with CRLF, a field is either plain (no quote, comma or line
// break) or quoted with its quotes doubled, and every record has as many
// fields as the header. Anything else throws, naming the record.

export function readCsv(text: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let i = 0;
  const fail = (why: string): never => {
    throw new Error(`CSV record ${records.length + 1}: ${why}`);
  };
  while (i < text.length) {
    let field = '';
    if (text[i] === '"') {
      i += 1;
      for (;;) {
        if (i >= text.length) fail('a quoted field is not closed');
        if (text[i] === '"') {
          if (text[i + 1] === '"') {
            field += '"';
            i += 2;
            continue;
          }
          i += 1;
          break;
        }
        field += text[i];
        i += 1;
      }
    } else {
      while (i < text.length && !/[",\r\n]/.test(text[i])) {
        field += text[i];
        i += 1;
      }
      if (text[i] === '"') fail('a quote inside a plain field');
    }
    record.push(field);
    if (text[i] === ',') {
      i += 1;
      continue;
    }
    if (text.startsWith('\r\n', i)) {
      i += 2;
      const width = records.length > 0 ? records[0].length : record.length;
      if (record.length !== width) fail(`${record.length} fields, not ${width}`);
      records.push(record);
      record = [];
      continue;
    }
    fail(i >= text.length ? 'the last record does not end with CRLF' : `a bare ${JSON.stringify(text[i])}`);
  }
  return records;
}
