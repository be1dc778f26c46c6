// An answer's Markdown as an HTML syntax tree: CommonMark with tables,
// strikethrough, task lists and autolinks. Raw HTML becomes text and every
// link target passes `safeLinkTarget`, so the tree holds nothing that runs or
// leaves the app unchecked. Pure and free of the DOM: it runs in the parsing
// worker and, where no worker can start, on the page itself.

import type { Element, Root, RootContent } from 'hast';
import { urlAttributes } from 'html-url-attributes';
import remarkGfm from 'remark-gfm';
import remarkParse from 'remark-parse';
import remarkRehype from 'remark-rehype';
import { unified } from 'unified';
import { safeLinkTarget } from './safe-link';

const processor = unified().use(remarkParse).use(remarkGfm).use(remarkRehype, { allowDangerousHtml: true });

function cleanElement(element: Element): void {
  for (const [name, tags] of Object.entries(urlAttributes)) {
    if (!Object.hasOwn(element.properties, name)) continue;
    if (tags === null || tags.includes(element.tagName)) {
      element.properties[name] = safeLinkTarget(String(element.properties[name] ?? ''));
    }
  }
}

/** Raw HTML as text, link targets filtered, positions dropped (the tree
 *  crosses from the worker; they would only make it bigger). Iterative: the
 *  tree may be deep. */
function clean(root: Root): void {
  const stack: (Root | Element)[] = [root];
  while (stack.length > 0) {
    const parent = stack.pop()!;
    delete parent.position;
    parent.children = parent.children.map((child): RootContent => {
      if (child.type === 'raw') return { type: 'text', value: child.value };
      delete child.position;
      if (child.type === 'element') {
        cleanElement(child);
        stack.push(child);
      }
      return child;
    }) as typeof parent.children;
  }
}

/** The answer's tree, safe to draw. */
export function answerTree(text: string): Root {
  const tree = processor.runSync(processor.parse(text)) as Root;
  clean(tree);
  return tree;
}
