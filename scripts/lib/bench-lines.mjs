// Turns Google Benchmark's JSON (stdin) into "name: value unit" lines.
let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
  const report = JSON.parse(input);
  const builtIn = new Set(['name', 'run_name', 'run_type', 'repetitions', 'repetition_index',
    'threads', 'iterations', 'real_time', 'cpu_time', 'time_unit', 'family_index',
    'per_family_instance_index', 'aggregate_name', 'aggregate_unit', 'label']);
  for (const b of report.benchmarks) {
    if (b.run_type === 'aggregate') continue;
    console.log(`${b.name}: ${Number(b.real_time).toPrecision(4)} ${b.time_unit}`);
    for (const [key, value] of Object.entries(b)) {
      if (!builtIn.has(key) && typeof value === 'number') {
        console.log(`${b.name}/${key}: ${Number(value).toPrecision(4)}`);
      }
    }
  }
});
